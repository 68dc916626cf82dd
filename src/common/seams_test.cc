// The platform seams, on whichever platform this runs (the unit tests are
// cross-built and run under wine too): both sides must answer alike.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/codepage_text.h"
#include "common/file_bytes.h"
#include "common/ip_literal.h"

namespace {

// Goes through char8_t because a path built from plain char is read in the native narrow encoding,
// which on Windows need not be UTF-8.
std::filesystem::path utf8_path(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace

// A Chinese folder and file name, by the UTF-8 name the command line
// gives; the bytes come back exactly (no text mode, no line-end change).
TEST(read_regular_file, reads_by_utf8_name_and_refuses_what_is_no_regular_file) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / utf8_path("o2t-\xe5\xaf\xbc\xe5\x87\xba-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  // A failed ASSERT returns before the removal at the end, so a folder left by such a run is
  // cleared first.
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(std::filesystem::create_directories(folder));
  const std::filesystem::path file = folder / utf8_path("\xe5\xaf\xbc\xe5\x87\xba.xlsx");  // 导出.xlsx
  // The explicit length is needed because a plain C string would stop at the NUL. The seven bytes
  // hold what a text mode would alter: CR LF, a lone LF and 0x1A, which Windows text mode takes as
  // the end of the file.
  const std::string content("a\r\nb\n\x1a\0z", 7);
  { std::ofstream(file, std::ios::binary) << content; }
  // The reverse of utf8_path: the name's UTF-8 bytes are copied unchanged into plain char.
  const auto name = [](const std::filesystem::path& p) {
    const std::u8string u8 = p.u8string();
    return std::string(u8.begin(), u8.end());
  };

  auto read = read_regular_file(name(file), 1024);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, bytes_of(content));

  // One less than the 7 bytes of the file, so this is the largest limit that must still refuse it.
  auto small = read_regular_file(name(file), 6);
  ASSERT_FALSE(small);
  EXPECT_EQ(small.error().what, file_read_failure::kind::too_large);

  // A missing file and a missing folder on the way to it must both give ENOENT, and a folder
  // itself EISDIR, with errno's numbers on either platform.
  struct refusal {
    std::string path;
    int error;
  } refusals[] = {
      {name(folder / "missing.xlsx"), ENOENT},
      {name(folder / "missing" / "x.xlsx"), ENOENT},
      {name(folder), EISDIR},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.path);
    auto failed = read_regular_file(r.path, 1024);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().what, file_read_failure::kind::cannot_read);
    EXPECT_EQ(failed.error().error, r.error);
  }
  std::filesystem::remove_all(folder);
}

TEST(ip_literal, both_platforms_read_addresses_alike) {
  struct row {
    const char* text;
    bool v4, v6;
  } rows[] = {
      {"192.0.2.1", true, false},   {"0.0.0.0", true, false},     {"255.255.255.255", true, false},
      {"256.1.1.1", false, false},  {"1.2.3", false, false},      {"01.2.3.4", false, false},
      {"1.2.3.4 ", false, false},   {"0x7f.0.0.1", false, false}, {"", false, false},
      {"2001:db8::1", false, true}, {"::", false, true},          {"::ffff:192.0.2.1", false, true},
      {"2001:db8::1::2", false, false}, {"2001:db8::g", false, false}, {"fe80::1%eth0", false, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(is_ipv4_literal(r.text), r.v4);
    EXPECT_EQ(is_ipv6_literal(r.text), r.v6);
  }
}

TEST(codepage_decoder, decodes_by_the_platform_tables_and_names_the_bad_byte) {
  struct row {
    std::uint16_t codepage;
    // Given apart from the number since the two need not match: 32769 goes with CP1252.
    const char* iconv_name;
    // A std::string so that the UTF-16LE row can hold a NUL: 41 00 35 75 is U+0041 and U+7535.
    std::string bytes;
    std::string utf8;  // empty with bad_at set: refused
    // Offset of the first byte that cannot be decoded, counted from 0: in "ab\x81" the lone lead
    // byte is at 2.
    std::size_t bad_at = 0;
  } rows[] = {
      {936, "CP936", "\xb5\xe7\xd0\xc5 ok", "\xe7\x94\xb5\xe4\xbf\xa1 ok"},
      {936, "CP936", "ab\x81", "", 2},  // a lead byte without its second
      {1252, "CP1252", "\x80\xe9", "\xe2\x82\xac\xc3\xa9"},
      {32769, "CP1252", "\xe9", "\xc3\xa9"},  // Windows Latin 1 as BIFF2-4 wrote it
      {10000, "MACINTOSH", "\x8e", "\xc3\xa9"},  // Apple Roman
      {1200, "UTF-16LE", std::string("A\0\x35\x75", 4), "A\xe7\x94\xb5"},
      {65001, "UTF-8", "\xe7\x94\xb5", "\xe7\x94\xb5"},
      {65001, "UTF-8", "ok\xff", "", 2},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.codepage) + " " + r.bytes);
    auto decoder = codepage_decoder::open(r.codepage, r.iconv_name);
    ASSERT_TRUE(decoder);
    auto text = decoder->decode(bytes_of(r.bytes));
    if (r.utf8.empty()) {
      ASSERT_FALSE(text);
      EXPECT_EQ(text.error(), r.bad_at);
    } else {
      ASSERT_TRUE(text);
      EXPECT_EQ(*text, r.utf8);
    }
  }
  // An unknown code page is refused by open itself, before there are bytes to decode.
  EXPECT_FALSE(codepage_decoder::open(1, "CP1"));
}
