// byte_reader's one promise: a read past the end fails and moves nowhere.
#include "workbook/byte_reader.h"

#include <gtest/gtest.h>

#include <array>

TEST(byte_reader, a_read_past_the_end_fails_and_moves_nowhere) {
  const std::array<std::uint8_t, 7> data{0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12};
  byte_reader reader(data);
  EXPECT_EQ(reader.u8(), 0x01);
  EXPECT_EQ(reader.u16(), 0x1234);
  EXPECT_FALSE(reader.f64());
  EXPECT_FALSE(reader.bytes(5));
  EXPECT_FALSE(reader.skip(5));
  EXPECT_EQ(reader.position(), 3u);
  EXPECT_EQ(reader.u32(), 0x12345678u);
  EXPECT_TRUE(reader.at_end());
  EXPECT_FALSE(reader.u8());
  EXPECT_EQ(reader.bytes(0)->size(), 0u);
}
