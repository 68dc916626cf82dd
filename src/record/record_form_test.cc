/*
 * Checks how a row of typed cells becomes a request form, comparing names, values and order. The
 * rows cover a usual record, cells of unexpected types and a row that is too short. One test runs
 * a single record through several rows and holds it against a newly built one after each, which
 * shows that nothing of the earlier row stays behind.
 */
#include "record/record_form.h"

#include <gtest/gtest.h>

namespace {

// Copies the fields into a plain vector of pairs, so one comparison covers their order too.
std::vector<std::pair<std::string, std::string>> fields(const api_form& form) { return form.fields(); }

}  // namespace

TEST(build_record_form, typical_row) {
  // The numeric ttl 600.0 is sent as "600.0", the empty priority as an empty mx, and the seventh
  // cell leaves no trace in the form.
  const std::vector<cell_value> row = {std::string("www"), std::string("A"), 600.0,
                                       std::string("203.0.113.10"), std::monostate{}, 2.0,
                                       std::string("ignored seventh cell")};
  const record_form record = build_record_form(row, "12345,abcdef", "example.com");
  EXPECT_FALSE(record.line.unreadable);
  EXPECT_EQ(fields(record.xls_data), (std::vector<std::pair<std::string, std::string>>{
                                          {"login_token", "12345,abcdef"},
                                          {"domain", "example.com"},
                                          {"sub_domain", "www"},
                                          {"record_type", "A"},
                                          {"record_line", "电信"},
                                          {"value", "203.0.113.10"},
                                          {"mx", ""},
                                          {"ttl", "600.0"},
                                          {"format", "json"},
                                          {"lang", "en"},
                                      }));
}

TEST(build_record_form, cells_pass_unvalidated) {
  // Spaces around the value must survive, and the text "abc" names no line, so the record is
  // marked unreadable and gets the default line.
  const std::vector<cell_value> row = {std::monostate{}, std::monostate{}, std::monostate{},
                                       std::string(" v=spf1 ~all "), 10.0, std::string("abc")};
  // An empty token and domain still take up their fields, hence ten below.
  const record_form record = build_record_form(row, "", "");
  EXPECT_TRUE(record.line.unreadable);
  EXPECT_EQ(*record.xls_data.find("sub_domain"), "");
  EXPECT_EQ(*record.xls_data.find("value"), " v=spf1 ~all ");
  EXPECT_EQ(*record.xls_data.find("mx"), "10.0");
  EXPECT_EQ(*record.xls_data.find("record_line"), "默认");
  EXPECT_EQ(record.xls_data.fields().size(), 10u);
}

TEST(fill_record_form, a_refilled_form_equals_a_fresh_one) {
  // The order matters: long texts come first, so that the shorter and empty cells after them would
  // show leftovers. The last column goes from a number to a boolean to text, which exercises the
  // line's flags as well.
  const std::vector<cell_value> rows[] = {
      {std::string("a host long enough to leave the string's own room"), std::string("TXT"), 600.0,
       std::string("v=spf1 include:_spf.example.com ~all, long enough as well"), std::monostate{}, 2.0},
      {std::monostate{}, std::string("MX"), std::string("3600"), std::string("mx.example.com."), 10.0, true},
      {std::string("@"), cell_error{7}, std::monostate{}, std::monostate{}, std::monostate{}, std::string("abc")},
  };
  // Declared outside the loop on purpose; a new record per row would test nothing.
  record_form refilled;
  for (const auto& row : rows) {
    fill_record_form(refilled, row, "12345,abcdef", "example.com");
    const record_form fresh = build_record_form(row, "12345,abcdef", "example.com");
    EXPECT_EQ(fields(refilled.xls_data), fields(fresh.xls_data));
    EXPECT_EQ(refilled.line.name, fresh.line.name);
    EXPECT_EQ(refilled.line.unreadable, fresh.line.unreadable);
    EXPECT_EQ(refilled.line.fell_back, fresh.line.fell_back);
  }
}

// Two cells stand for six columns: type is the last one present, line lies past the end.
TEST(cell_at, a_short_row_reads_as_empty_cells) {
  const std::vector<cell_value> row = {std::string("www"), std::string("A")};
  EXPECT_EQ(cell_at(row, column::type), cell_value(std::string("A")));
  EXPECT_EQ(cell_at(row, column::line), cell_value());
  const record_form record = build_record_form(row, "1,t", "example.com");
  EXPECT_EQ(*record.xls_data.find("record_line"), "默认");
  EXPECT_EQ(record.xls_data.fields().size(), 10u);
}
