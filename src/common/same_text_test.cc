#include "common/same_text.h"

#include <gtest/gtest.h>

#include <string>

TEST(same_text, agrees_with_plain_equality_at_every_length_and_position) {
  // Every length around the load widths, with one byte changed at each place.
  for (std::size_t n = 0; n <= 24; ++n) {
    const std::string a(n, 'x');
    EXPECT_TRUE(same_text(a, a)) << n;
    EXPECT_FALSE(same_text(a, a + "x")) << n;
    for (std::size_t i = 0; i < n; ++i) {
      std::string b = a;
      b[i] = 'y';
      EXPECT_FALSE(same_text(a, b)) << n << " at " << i;
    }
  }
  EXPECT_FALSE(same_text("record_type", "record_line"));
  EXPECT_TRUE(same_text("电信", "电信"));
  EXPECT_FALSE(same_text("电信", "联通"));
}
