/*
 * Checks the warnings on sheets built in memory and on a fixture read from disk, comparing whole
 * lines so that order, row number and column letters all count.
 */
#include "app/formula_warnings.h"

#include <gtest/gtest.h>

namespace {

// Uses the builder up: callers move theirs in, and finish() is called on an rvalue.
sheet built(sheet_builder builder) {
  auto page = std::move(builder).finish();
  EXPECT_TRUE(page) << page.error();
  return std::move(*page);
}

TEST(formula_warnings, name_sheet_row_and_column_as_a_spreadsheet_shows_them) {
  sheet_builder records("记录");
  records.set_text(0, 0, "主机记录");
  records.set_formula_without_result(4, 2);
  // Set after the cell in row 4 but expected before it, so the lines must follow position, not the
  // order of the calls.
  records.set_formula_without_result(1, 27);
  sheet_builder second("Second");
  // The zero-based limits must show as row 1048576 and column XFD.
  second.set_formula_without_result(sheet_builder::max_row, sheet_builder::max_column);
  sheet_builder clean("Clean");
  clean.set_number(0, 0, 1);
  workbook book;
  book.sheets.push_back(built(std::move(records)));
  book.sheets.push_back(built(std::move(clean)));
  book.sheets.push_back(built(std::move(second)));

  EXPECT_EQ(formula_warnings(book), (std::vector<std::string>{
                                        "警告: 工作表“记录”第2行AB列的公式没有缓存的结果，按空单元格发送",
                                        "警告: 工作表“记录”第5行C列的公式没有缓存的结果，按空单元格发送",
                                        "警告: 工作表“Second”第1048576行XFD列的公式没有缓存的结果，按空单元格发送",
                                    }));
  EXPECT_TRUE(formula_warnings(book.sheets[1]).empty());
}

TEST(formula_warnings, for_a_workbook_as_read) {
  const auto book = open_workbook(std::string(O2T_SOURCE_DIR) + "/tests/fixtures/xlsx/cell-kinds.xlsx");
  ASSERT_TRUE(book) << book.error().detail;
  EXPECT_EQ(formula_warnings(*book),
            std::vector<std::string>{"警告: 工作表“Kinds”第4行E列的公式没有缓存的结果，按空单元格发送"});
}

}  // namespace
