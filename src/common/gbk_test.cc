#include "common/gbk.h"

#include <gtest/gtest.h>

#include "common/print_gbk.h"
#include "common/utf8.h"

TEST(to_gbk, converts_and_replaces_what_gbk_lacks) {
  struct row {
    std::string utf8;
    std::string gbk;
  } rows[] = {
      {"abc", "abc"},
      {"\xe7\x94\xb5\xe4\xbf\xa1", "\xb5\xe7\xd0\xc5"},                 // 电信
      {"\xef\xbc\x8c", "\xa3\xac"},                                     // full-width comma
      {"a\xf0\x9f\x98\x80" "b", "a?b"},                                 // emoji: no GBK form
      {"\xff\xfe" "x", "??x"},                                          // not UTF-8
      {"\xe7\x94", "??"},                                               // cut character
      {"\xed\xa0\x80", "???"},                                          // encoded surrogate
      {"\xc0\xaf", "??"},                                               // overlong
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      // Longer text goes through in runs: a character without a GBK form
      // or a bad byte in the middle of one must not cost its neighbours.
      {"\xe7\x94\xb5\xe4\xbf\xa1\xf0\x9f\x98\x80\xe7\x94\xb5\xe4\xbf\xa1", "\xb5\xe7\xd0\xc5?\xb5\xe7\xd0\xc5"},
      {"record_type=A \xe7\x94\xb5\xff\xe4\xbf\xa1 ttl=600", "record_type=A \xb5\xe7?\xd0\xc5 ttl=600"},
      // Where the tables could differ: the euro sign (one byte), a
      // compatibility ideograph, the full-width yuan.
      {"\xe2\x82\xac", "\x80"},
      {"\xef\xa4\xac", "\xfd\x9c"},  // U+F92C
      {"\xef\xbf\xa5", "\xa3\xa4"},  // U+FFE5
      // Code page 936 gives 2,150 private-use code points (U+E000 to
      // U+F8F5) the user-defined GBK codes; glibc's GBK has none of them,
      // and the tool goes glibc's way on every platform.
      {"\xee\x80\x80", "?"},                       // U+E000, 936's AAA1
      {"a\xee\x97\xa5\xe7\x94\xb5", "a?\xb5\xe7"},  // U+E5E5
      {"\xef\xa3\xb5", "?"},                       // U+F8F5, the last one 936 maps
      {"\xef\xa3\xbf", "?"},                       // U+F8FF
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.utf8);
    auto converted = to_gbk(r.utf8);
    ASSERT_TRUE(converted);
    EXPECT_EQ(*converted, r.gbk);
  }
}

TEST(print_gbk, writes_gbk_lines_or_utf8_when_switched) {
  scoped_console_capture capture;
  print_gbk("\xe9\xbb\x98\xe8\xae\xa4");  // 默认
  set_console_encoding(console_encoding::utf8);
  print_gbk("\xe9\xbb\x98\xe8\xae\xa4\xff");
  EXPECT_EQ(capture.bytes(), "\xc4\xac\xc8\xcf\n\xe9\xbb\x98\xe8\xae\xa4?\n");
}

TEST(replace_invalid_utf8, keeps_valid_runs_and_marks_each_bad_byte) {
  struct row {
    std::string in, out;
  } rows[] = {
      {"abc", "abc"},
      {"\xe4\xb8\xad\xe6\x96\x87 ok", "\xe4\xb8\xad\xe6\x96\x87 ok"},
      {"a\xffz", "a?z"},
      {"\xe4\xb8", "??"},                  // a character cut short
      {"\xe4\xb8\xe4\xb8\xad", "??\xe4\xb8\xad"},
      {"\xed\xa0\x80", "???"},             // an encoded surrogate
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
      {"", ""},
      // Past the first eight bytes, and inside runs of Chinese characters.
      {"0123456789\x80" "abcdefghij", "0123456789?abcdefghij"},
      {"\xe4\xb8\xad\xe6\x96\x87\xe6\x96\x87\xe4\xb8", "\xe4\xb8\xad\xe6\x96\x87\xe6\x96\x87??"},
      {"\xe4\xb8\xad\xe4\x41\xe6\x96\x87", "\xe4\xb8\xad?A\xe6\x96\x87"},
      {"\xe4\xb8\xad\xed\xa0\x80\xe0\x80\x80\xe0\xa0\x80", "\xe4\xb8\xad??????\xe0\xa0\x80"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.in);
    EXPECT_EQ(replace_invalid_utf8(r.in), r.out);
  }
}
