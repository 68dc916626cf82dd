#include "workbook/format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Bytes that are neither a zip package nor a compound file are refused the
// same way whether they reach open_workbook_bytes or the .xls reader.
TEST(workbook_format, what_is_no_package_or_compound_file_is_refused_with_its_reason) {
  using kind = workbook_error::kind;
  struct refusal {
    const char* name;
    std::vector<std::uint8_t> bytes;
    kind what;
    std::string detail;
  };
  const refusal cases[] = {
      {"bare BIFF4 stream", {0x09, 0x04, 0x06, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00}, kind::unsupported,
       "a BIFF2, BIFF3 or BIFF4 workbook (before Excel 5)"},
      {"bare BIFF8 stream", {0x09, 0x08, 0x10, 0x00, 0x00, 0x06, 0x05, 0x00}, kind::not_a_workbook,
       "a bare BIFF stream, not inside an OLE2 compound file"},
      {"BIFF4 type with a BOF longer than one", {0x09, 0x04, 0x40, 0x00}, kind::not_a_workbook, ""},
      {"text", {'h', 'o', 's', 't', '\n'}, kind::not_a_workbook, ""},
      {"nothing", {}, kind::not_a_workbook, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(format_of(c.bytes), workbook_format::other);
    for (const auto& book : {open_workbook_bytes(c.bytes), read_xls(c.bytes)}) {
      ASSERT_FALSE(book);
      EXPECT_EQ(book.error().what, c.what);
      EXPECT_EQ(book.error().detail, c.detail);
    }
  }
}
