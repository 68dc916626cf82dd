// The pieces of the .xlsx reader that work on text alone: cell references,
// value texts, ST_Xstring escapes and relationship targets.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "common/excel_errors.h"
#include "workbook/xlsx/cell_reference.h"
#include "workbook/xlsx/xlsx_cell_value.h"
#include "workbook/xlsx/relationships.h"
#include "workbook/xlsx/text.h"

namespace {

TEST(xlsx_cell_reference, parses_strictly_within_excel_limits) {
  struct test_case {
    const char* reference;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> position;  // row, column
  };
  // The refusals reach different checks: "AAAA1" stops at its fourth letter, "a1" and "$A$1" have
  // no leading capital, and "A99999999999" is refused for its length before its digits could
  // overflow.
  const test_case cases[] = {
      {"A1", {{0, 0}}},
      {"B3", {{2, 1}}},
      {"Z10", {{9, 25}}},
      {"AA1", {{0, 26}}},
      {"XFD1048576", {{1'048'575, 16'383}}},
      {"XFE1", std::nullopt},        // column 16,385
      {"A1048577", std::nullopt},    // row past the last
      {"A0", std::nullopt},
      {"A01", std::nullopt},
      {"AAAA1", std::nullopt},
      {"a1", std::nullopt},
      {"$A$1", std::nullopt},
      {"A", std::nullopt},
      {"1", std::nullopt},
      {"", std::nullopt},
      {"A1B", std::nullopt},
      {" A1", std::nullopt},
      {"A99999999999", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reference);
    const auto parsed = parse_cell_reference(c.reference);
    // ASSERT_EQ leaves the test on a mismatch, so the position below is read only when the case
    // has one.
    ASSERT_EQ(parsed.has_value(), c.position.has_value());
    if (parsed) {
      EXPECT_EQ(parsed->row, c.position->first);
      EXPECT_EQ(parsed->column, c.position->second);
    }
  }
  EXPECT_EQ(parse_row_number("1048576"), 1'048'575u);
  // Seven digits long, so it passes the length check and is refused only by the row limit.
  EXPECT_EQ(parse_row_number("1048577"), std::nullopt);
  EXPECT_EQ(parse_row_number("-1"), std::nullopt);
}

// The whole text has to be a number: a stray space, a leading plus or a decimal comma gives
// nothing, not the part that would parse.
TEST(xlsx_cell_value, numbers_are_whole_locale_free_and_finite) {
  struct test_case {
    const char* text;
    std::optional<double> value;
  };
  // "1e400" exceeds a double's largest value, about 1.8e308, and must give nothing rather than
  // infinity. 123456789012345678 is above 2^53, so text and literal must round to the same double.
  const test_case cases[] = {
      {"600", 600},           {"-1.5E-3", -0.0015}, {"1E+020", 1e20},        {"0.1", 0.1},
      {"123456789012345678", 123456789012345678.0}, {"", std::nullopt},      {" 600", std::nullopt},
      {"600 ", std::nullopt}, {"+1", std::nullopt}, {"1,5", std::nullopt},   {"6OO", std::nullopt},
      {"inf", std::nullopt},  {"nan", std::nullopt}, {"1e400", std::nullopt}, {"0x10", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Compared exactly, without a tolerance: "0.1" must give the same double as the literal 0.1.
    EXPECT_EQ(parse_number(c.text), c.value);
  }
}

TEST(xlsx_cell_value, booleans_and_error_texts) {
  EXPECT_EQ(parse_cell_boolean("1"), true);
  EXPECT_EQ(parse_cell_boolean("0"), false);
  // The word is refused here but accepted by parse_xsd_boolean below, so the two parsers are not
  // interchangeable.
  EXPECT_EQ(parse_cell_boolean("true"), std::nullopt);
  EXPECT_EQ(parse_cell_boolean(""), std::nullopt);
  EXPECT_EQ(parse_xsd_boolean("true"), true);
  EXPECT_EQ(parse_xsd_boolean("0"), false);
  EXPECT_EQ(parse_xsd_boolean("yes"), std::nullopt);

  // #NULL! has code 0, so a caller must test whether a code is present, not whether it is nonzero.
  const std::pair<const char*, int> codes[] = {{"#NULL!", 0}, {"#DIV/0!", 7}, {"#VALUE!", 15}, {"#REF!", 23},
                                               {"#NAME?", 29}, {"#NUM!", 36}, {"#N/A", 42}, {"#GETTING_DATA", 43}};
  for (const auto& [text, code] : codes) {
    SCOPED_TRACE(text);
    EXPECT_EQ(excel_error_code(text), code);
  }
  EXPECT_EQ(excel_error_code("#SPILL!"), std::nullopt);
  EXPECT_EQ(excel_error_code("#div/0!"), std::nullopt);
}

TEST(xlsx_cell_value, iso_dates_become_the_serials_excel_stores) {
  struct test_case {
    const char* text;
    bool date1904;
    std::optional<double> serial;
  };
  // Whole days plus the time as a fraction: 18:00 is 18 / 24 = 0.75, and a time without a date
  // keeps the fraction alone. The 1904 system runs 1,462 lower: 45306 - 1462 = 43844. A trailing Z
  // is accepted, an offset such as +08:00 is not.
  const test_case cases[] = {
      {"1900-01-01", false, 1},
      {"1900-02-28", false, 59},  // before Excel's phantom 29 February 1900
      {"1900-03-01", false, 61},  // after it
      {"2024-01-15", false, 45306},
      {"2024-01-15T12:00:00", false, 45306.5},
      {"2024-01-15T18:00Z", false, 45306.75},
      {"2024-02-29T00:00:00.5", false, 45351 + 0.5 / 86400},
      {"06:00:00", false, 0.25},
      {"9999-12-31", false, 2958465},
      {"1904-01-01", true, 0},
      {"2024-01-15", true, 43844},
      {"1899-12-31", false, std::nullopt},  // before the 1900 system
      {"1903-12-31", true, std::nullopt},   // before the 1904 system
      {"2023-02-29", false, std::nullopt},
      {"2024-13-01", false, std::nullopt},
      {"2024-01-15T24:00:00", false, std::nullopt},
      {"2024-01-15T12:60", false, std::nullopt},
      {"2024-1-5", false, std::nullopt},
      {"2024-01-15 12:00:00", false, std::nullopt},
      {"2024-01-15T12:00:00+08:00", false, std::nullopt},
      {"2024-01-15T12:00:00.", false, std::nullopt},
      {"", false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto serial = iso_date_serial(c.text, c.date1904);
    ASSERT_EQ(serial.has_value(), c.serial.has_value());
    if (serial) {
      // 1e-9 of a day is under 0.1 milliseconds: it absorbs rounding yet still notices a lost half
      // second, about 5.8e-6 of a day.
      EXPECT_NEAR(*serial, *c.serial, 1e-9);
    }
  }
}

TEST(xlsx_text, decodes_xstring_escapes_once_left_to_right) {
  struct test_case {
    const char* text;
    // A std::string because decoded text may contain a NUL, which would end a C string early.
    std::string decoded;
  };
  // Output is not scanned again: in "_x005F_x0041_" the first seven characters become "_" and the
  // remaining "x0041_" is copied, where a second pass would yield "A". In "__x0041_" the first
  // underscore starts no escape and is kept. The pair D83D DE00 gives 0x10000 + 0x3D * 0x400 +
  // 0x200 = U+1F600.
  const test_case cases[] = {
      {"plain", "plain"},
      {"a_x000D__x000A_b", "a\r\nb"},
      {"_x000d_", "\r"},                      // hexadecimal digits in either case
      {"_x005F_x0041_", "_x0041_"},           // the escaped underscore keeps a literal escape
      {"_x4E2D_", "\xE4\xB8\xAD"},            // 中
      {"_xD83D__xDE00_", "\xF0\x9F\x98\x80"},  // a surrogate pair makes one character
      {"_xD800_x", "\xEF\xBF\xBD" "x"},        // a lone surrogate becomes U+FFFD
      {"_xDE00_", "\xEF\xBF\xBD"},
      {"_x0000_", std::string(1, '\0')},
      {"_x41_", "_x41_"},
      {"_x004G_", "_x004G_"},
      {"_x0041", "_x0041"},
      {"__x0041_", "_A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(decode_xstring(c.text), c.decoded);
  }
}

TEST(xlsx_relationships, targets_resolve_inside_the_package_only) {
  struct test_case {
    const char* source;
    const char* target;
    // Enough to refuse the link by itself: the same target resolves when this is false.
    bool external;
    std::string resolved;  // or the whole error detail
    bool ok;
  };
  // A relative target starts from the source part's folder, one with a leading slash from the
  // package root. From "xl/workbook.xml", ".." lands on the root, which names no part, and
  // "../../outside.xml" climbs one step past it.
  const test_case cases[] = {
      {"xl/workbook.xml", "worksheets/sheet1.xml", false, "xl/worksheets/sheet1.xml", true},
      {"xl/workbook.xml", "/xl/worksheets/sheet1.xml", false, "xl/worksheets/sheet1.xml", true},
      {"xl/workbook.xml", "../xl/./sharedStrings.xml", false, "xl/sharedStrings.xml", true},
      {"", "xl/workbook.xml", false, "xl/workbook.xml", true},
      {"xl/workbook.xml", "../../outside.xml", false, "relationship \"rId1\" leaves the package: \"../../outside.xml\"",
       false},
      {"", "/../x.xml", false, "relationship \"rId1\" leaves the package: \"/../x.xml\"", false},
      {"xl/workbook.xml", "worksheets/sheet1.xml", true,
       "relationship \"rId1\" points outside the package: \"worksheets/sheet1.xml\"", false},
      {"xl/workbook.xml", "http://example.com/s.xml", false,
       "relationship \"rId1\" has a target that is not a part name: \"http://example.com/s.xml\"", false},
      {"xl/workbook.xml", "worksheets//sheet1.xml", false,
       "relationship \"rId1\" has a target that is not a part name: \"worksheets//sheet1.xml\"", false},
      {"xl/workbook.xml", "", false, "relationship \"rId1\" has a target that is not a part name: \"\"", false},
      {"xl/workbook.xml", "..", false, "relationship \"rId1\" has a target that is not a part name: \"..\"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " -> " + c.target);
    const auto resolved = resolve_target(c.source, {"rId1", "", c.target, c.external});
    // Has to stop the test on a mismatch: the next line reads either the value or the error, and
    // reading the one not held is undefined.
    ASSERT_EQ(resolved.has_value(), c.ok);
    EXPECT_EQ(c.ok ? *resolved : resolved.error(), c.resolved);
  }
}

TEST(xlsx_relationships, names_rels_parts_and_tells_types_apart) {
  // The _rels folder sits beside the source part, whose name gains .rels; the empty name stands
  // for the package itself, where read_xlsx starts.
  EXPECT_EQ(relationships_part_of(""), "_rels/.rels");
  EXPECT_EQ(relationships_part_of("xl/workbook.xml"), "xl/_rels/workbook.xml.rels");
  EXPECT_EQ(relationships_part_of("workbook.xml"), "_rels/workbook.xml.rels");

  // The transitional and strict namespaces lead to the same kinds. The whole type counts, so a
  // familiar last word under an unknown namespace is other. read_xlsx skips a listed sheet of kind
  // other_sheet but fails the workbook on other, so confusing them changes which files open.
  const std::pair<const char*, relationship_kind> types[] = {
      {"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument",
       relationship_kind::office_document},
      {"http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument", relationship_kind::office_document},
      {"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet", relationship_kind::worksheet},
      {"http://purl.oclc.org/ooxml/officeDocument/relationships/worksheet", relationship_kind::worksheet},
      {"http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartsheet",
       relationship_kind::other_sheet},
      {"http://schemas.microsoft.com/office/2006/relationships/xlMacrosheet", relationship_kind::other_sheet},
      {"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings",
       relationship_kind::shared_strings},
      {"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles", relationship_kind::other},
      {"http://example.com/relationships/worksheet", relationship_kind::other},
      {"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheets", relationship_kind::other},
  };
  for (const auto& [type, kind] : types) {
    SCOPED_TRACE(type);
    EXPECT_EQ(kind_of_relationship(type), kind);
  }
}

}  // namespace
