/*
 * Checks the line table and the reading of line cells built on it. The first two tests ask the
 * table directly, the third sends cells of each kind through line_for_cell, and the last covers
 * the text shown in messages.
 */
#include "record/line_cell.h"

#include <gtest/gtest.h>

#include "record/line_table.h"

// A listed line named 默认 and an ID without a row give the same answer here, so this test cannot
// tell them apart; the next one counts the IDs without a row.
TEST(lookup_line, table_rows_and_the_default) {
  struct row {
    int id;
    std::string_view name;
  } rows[] = {
      {1, "默认"},     {2, "电信"},       {3, "联通"},     {5, "铁通"},     {6, "教育网"},
      {9, "国外"},     {52, "江苏电信"},  {53, "江西电信"}, {54, "吉林电信"}, {56, "内蒙电信"},
      {117, "电信"},   {118, "联通"},     {130, "杭州华数"}, {135, "谷歌"},   {144, "移动"},
      {184, "移动"},   {199, "土尔其"},   {205, "俄罗斯"},  {206, "默认"},   {43, "默认"},
      {0, "默认"},     {-3, "默认"},      {999, "默认"},   {4, "默认"},     {138, "默认"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.id);
    EXPECT_EQ(lookup_line(r.id), r.name);
  }
}

TEST(line_table, holds_every_listed_id_once) {
  EXPECT_EQ(dic.size(), 176u);
  int without_row = 0;
  // Of the 205 IDs tried, 29 have no row, which leaves 176. That is the size of dic, so no row has
  // an ID outside 1 to 205.
  for (int id = 1; id <= 205; ++id) without_row += find_line(id) ? 0 : 1;
  EXPECT_EQ(without_row, 29);
}

TEST(line_for_cell, reads_ids_names_and_falls_back_loudly) {
  struct row {
    const char* label;
    cell_value cell;
    std::string_view name;
    // The name alone cannot tell 999, an unknown ID, from 1e10, which is no ID at all: both give
    // 默认, and only the second sets this flag.
    bool unreadable;
  } rows[] = {
      {"number", 2.0, "电信", false},
      {"fraction dropped", 2.9, "电信", false},
      {"toward zero", -1.5, "默认", false},
      {"past the table", 999.0, "默认", false},
      {"zero", 0.0, "默认", false},
      {"text id with spaces", std::string(" 3 "), "联通", false},
      {"text with sign", std::string("+144"), "移动", false},
      {"text with tab", std::string("\t52\n"), "江苏电信", false},
      {"boolean", true, "默认", false},
      {"empty", std::monostate{}, "默认", false},
      {"empty text", std::string(""), "默认", false},
      {"line name", std::string("联通"), "联通", false},
      {"line name, province", std::string("江西电信"), "江西电信", false},
      {"decimal text", std::string("3.0"), "默认", true},
      {"other text", std::string("电信 "), "默认", true},
      {"only spaces", std::string("  "), "默认", true},
      {"sign alone", std::string("-"), "默认", true},
      {"huge text", std::string("99999999999999999999"), "默认", true},
      {"huge number", 1e10, "默认", true},
      {"error #DIV/0! is 7, no line", cell_error{7}, "默认", true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    const line_choice choice = line_for_cell(r.cell);
    EXPECT_EQ(choice.name, r.name);
    EXPECT_EQ(choice.unreadable, r.unreadable);
  }
}

TEST(cell_display, shows_cells_as_a_spreadsheet_does) {
  EXPECT_EQ(cell_display(cell_error{7}), "#DIV/0!");
  // Code 99 stands for a code without a name, which is shown by its number.
  EXPECT_EQ(cell_display(cell_error{99}), "#ERROR(99)");
  EXPECT_EQ(cell_display(true), "TRUE");
  EXPECT_EQ(cell_display(3.5), "3.5");
  EXPECT_EQ(cell_display(std::string("abc")), "abc");
}
