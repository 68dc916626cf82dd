#include "workbook/sheet.h"
#include "workbook/string_pool.h"

#include <gtest/gtest.h>

TEST(sheet_builder, used_range_ignores_empty_text_and_pads_rows) {
  sheet_builder builder("S");
  ASSERT_TRUE(builder.set_text(0, 0, "a"));
  ASSERT_TRUE(builder.set_number(2, 1, 600));
  ASSERT_TRUE(builder.set_text(5, 9, ""));  // looks blank: no extent
  ASSERT_TRUE(builder.set_boolean(1, 0, true));
  auto built = std::move(builder).finish();
  ASSERT_TRUE(built);
  EXPECT_EQ(built->row_count(), 3u);
  EXPECT_EQ(built->width(), 2u);
  EXPECT_EQ(built->row(0), (std::vector<cell_value>{std::string("a"), std::monostate{}}));
  EXPECT_EQ(built->row(1), (std::vector<cell_value>{true, std::monostate{}}));
  EXPECT_EQ(built->row(2), (std::vector<cell_value>{std::monostate{}, 600.0}));
  EXPECT_TRUE(built->row(3).empty());
}

TEST(sheet_builder, cell_set_twice_is_refused) {
  sheet_builder builder("S");
  ASSERT_TRUE(builder.set_text(3, 2, "a"));
  ASSERT_TRUE(builder.set_error(3, 2, 7));
  auto built = std::move(builder).finish();
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error(), "cell C4 is given twice");
}

TEST(sheet_builder, formulas_without_result_stay_empty_and_are_listed_in_order) {
  sheet_builder builder("S");
  ASSERT_TRUE(builder.set_formula_without_result(4, 1));
  ASSERT_TRUE(builder.set_number(0, 0, 1));
  ASSERT_TRUE(builder.set_formula_without_result(0, 3));
  ASSERT_TRUE(builder.set_formula_without_result(2, 0));
  EXPECT_FALSE(builder.set_formula_without_result(sheet_builder::max_row + 1, 0));
  auto built = std::move(builder).finish();
  ASSERT_TRUE(built);
  EXPECT_EQ(built->row_count(), 1u);  // they hold no value
  EXPECT_EQ(built->width(), 1u);
  EXPECT_EQ(built->formulas_without_result(), (std::vector<cell_location>{{0, 3}, {2, 0}, {4, 1}}));

  for (const bool as_value : {true, false}) {
    sheet_builder twice("S");
    ASSERT_TRUE(twice.set_formula_without_result(1, 1));
    ASSERT_TRUE(as_value ? twice.set_text(1, 1, "x") : twice.set_formula_without_result(1, 1));
    auto refused = std::move(twice).finish();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "cell B2 is given twice");
  }
}

TEST(sheet_builder, last_cell_excel_allows_does_not_allocate_the_rectangle) {
  sheet_builder builder("S");
  ASSERT_TRUE(builder.set_number(sheet_builder::max_row, sheet_builder::max_column, 1));
  EXPECT_FALSE(builder.set_number(sheet_builder::max_row + 1, 0, 1));
  EXPECT_FALSE(builder.set_number(0, sheet_builder::max_column + 1, 1));
  auto built = std::move(builder).finish();
  ASSERT_TRUE(built);
  EXPECT_EQ(built->row_count(), 1'048'576u);
  EXPECT_EQ(built->width(), 16'384u);
  EXPECT_EQ(built->row(5).size(), 16'384u);
}

TEST(cell_reference, names_columns_like_excel) {
  EXPECT_EQ(cell_reference(0, 0), "A1");
  EXPECT_EQ(cell_reference(9, 25), "Z10");
  EXPECT_EQ(cell_reference(0, 26), "AA1");
  EXPECT_EQ(cell_reference(1'048'575, 16'383), "XFD1048576");
}

TEST(sheet_row_reader, gives_every_row_as_sheet_row_does_in_any_order) {
  sheet_builder builder("S");
  ASSERT_TRUE(builder.set_text(0, 0, "a long text that does not fit in place"));
  ASSERT_TRUE(builder.set_text(0, 2, "b"));
  ASSERT_TRUE(builder.set_number(1, 0, 600));  // text before, a number now: nothing of it stays
  ASSERT_TRUE(builder.set_text(1, 5, ""));     // empty text past the used range
  ASSERT_TRUE(builder.set_error(3, 1, 7));     // row 2 has no cells at all
  ASSERT_TRUE(builder.set_text(4, 2, "c"));
  auto built = std::move(builder).finish();
  ASSERT_TRUE(built);
  sheet_row_reader rows(*built);
  for (const std::uint32_t row : {0u, 1u, 2u, 3u, 4u, 5u, 1u, 0u, 4u, 2u, 3u}) {
    SCOPED_TRACE(row);
    EXPECT_EQ(rows.row(row), built->row(row));
  }
  EXPECT_EQ(rows.row(1), (std::vector<cell_value>{600.0, std::monostate{}, std::monostate{}}));
  EXPECT_TRUE(rows.row(5).empty());
}

TEST(sheet_builder, pooled_text_refers_to_the_shared_pool_and_outlives_its_owner) {
  auto pool = std::make_shared<std::string>("www" "A" "203.0.113.1");
  const std::string_view all(*pool);
  sheet_builder builder("S", pool);
  ASSERT_TRUE(builder.set_pooled_text(0, 0, all.substr(0, 3)));
  ASSERT_TRUE(builder.set_pooled_text(0, 1, all.substr(3, 1)));
  ASSERT_TRUE(builder.set_pooled_text(0, 2, all.substr(4)));       // the pool's very end
  ASSERT_TRUE(builder.set_pooled_text(0, 3, "not from the pool"));  // copied instead
  ASSERT_TRUE(builder.set_pooled_text(1, 5, all.substr(2, 0)));    // empty: no extent
  auto built = std::move(builder).finish();
  pool.reset();  // the sheet keeps what it refers to
  ASSERT_TRUE(built);
  EXPECT_EQ(built->row_count(), 1u);
  EXPECT_EQ(built->row(0), (std::vector<cell_value>{std::string("www"), std::string("A"), std::string("203.0.113.1"),
                                                    std::string("not from the pool")}));
}

TEST(string_pool, gives_each_string_by_index_and_nothing_past_the_table) {
  string_pool strings;
  EXPECT_EQ(strings.at(0), std::nullopt);
  for (std::string_view text : {"www", "", "203.0.113.1"}) ASSERT_TRUE(strings.add(text));
  EXPECT_EQ(strings.size(), 3u);
  EXPECT_EQ(strings.at(0), "www");
  EXPECT_EQ(strings.at(1), "");
  EXPECT_EQ(strings.at(2), "203.0.113.1");
  EXPECT_EQ(strings.at(3), std::nullopt);
  // Sheets refer into the pool itself.
  EXPECT_EQ(strings.at(2)->data(), strings.pool()->data() + 3);
}
