/*
 * Pins the exact text that cell_text gives for each kind of cell, because that text goes into the
 * request's form fields unchanged. A table of numbers covers rounding, exponents and the added
 * ".0", and a second test covers the other kinds.
 */
#include "record/cell_text.h"

#include <gtest/gtest.h>

#include <limits>

TEST(cell_text, numbers_have_twelve_significant_digits_and_a_point) {
  struct row {
    double in;
    const char* out;
  } rows[] = {
      {600, "600.0"},
      {10, "10.0"},
      {0, "0.0"},
      {-0.0, "-0.0"},
      {-3, "-3.0"},
      {12.5, "12.5"},
      {0.1, "0.1"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {123456789012, "123456789012.0"},    // twelve digits: in full
      {1234567890123, "1.23456789012e+12"},  // thirteen: exponent notation
      {1e12, "1e+12"},
      {99999999999.9, "99999999999.9"},
      {99999999999.99, "100000000000.0"},  // thirteen digits round to twelve
      {999999999999.9, "1e+12"},  // rounds up to thirteen digits
      {1.0 / 3, "0.333333333333"},
      {45000.5, "45000.5"},  // a date with a time
      {1e100, "1e+100"},
      {-1.5e-7, "-1.5e-07"},
      {std::numeric_limits<double>::infinity(), "inf"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.out);
    EXPECT_EQ(cell_text(r.in), r.out);
  }
}

TEST(cell_text, other_kinds) {
  EXPECT_EQ(cell_text(std::monostate{}), "");
  EXPECT_EQ(cell_text(std::string("  www ")), "  www ");
  // Text that looks like a number stays as it is: the double 600 gives "600.0", but the text "600"
  // gets no ".0".
  EXPECT_EQ(cell_text(std::string("600")), "600");
  EXPECT_EQ(cell_text(true), "1");
  EXPECT_EQ(cell_text(false), "0");
  EXPECT_EQ(cell_text(cell_error{7}), "7");
  EXPECT_EQ(cell_text(cell_error{42}), "42");
}
