/*
 * Runs the header check on variations of one good header and compares both the result and the
 * bytes printed.
 */
#include "app/header_check.h"

#include <gtest/gtest.h>

#include "app/texts.h"
#include "common/gbk.h"
#include "common/print_gbk.h"

namespace {

// Names the type, so that the braced iterator pair in the table builds a vector of the first five
// cells.
std::vector<cell_value> header(std::vector<cell_value> cells) { return cells; }

const std::vector<cell_value> good = {std::string("主机记录"), std::string("类型"), std::string("TTL"),
                                      std::string("记录值"),  std::string("优先级"), std::string("线路")};

// Changes a copy, so each such case differs from the good header in one cell; `index` must be
// below 6.
std::vector<cell_value> with(std::size_t index, cell_value cell) {
  auto row = good;
  row[index] = std::move(cell);
  return row;
}

}  // namespace

TEST(check_if_orvik, accepts_the_six_titles_and_refuses_the_rest) {
  struct row {
    const char* label;
    std::vector<cell_value> title;
    int result;
  } rows[] = {
      {"the header", good, 1},
      {"a seventh title", [] { auto r = good; r.push_back(std::string("备注")); return r; }(), 1},
      {"ttl in lower case", with(2, std::string("ttl")), 0},
      {"a trailing space", with(0, std::string("主机记录 ")), 0},
      {"a number", with(2, 1.0), 0},
      {"an empty cell", with(5, std::monostate{}), 0},
      {"five cells", header({good.begin(), good.begin() + 5}), 0},
      {"no cells", {}, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    // Made anew for each row, so bytes() holds that row's output alone.
    scoped_console_capture capture;
    EXPECT_EQ(check_if_orvik(r.title), r.result);
    // An accepted header must print nothing at all.
    EXPECT_EQ(capture.bytes(), r.result == 1 ? "" : *to_gbk(header_message) + "\n");
  }
}
