// Reads arbitrary bytes as one worksheet part of an .xlsx package, with a
// fixed shared-string table, so every input reaches the sheet XML reader
// (cell references, types, values, inline strings) and libxml2's handling
// of it, not only those that make a valid package.
#include <cstddef>
#include <cstdint>
#include <span>

#include "stored_zip.h"
#include "workbook/xlsx/xlsx_sheet.h"
#include "workbook_checks.h"

namespace {

constexpr const char* part = "xl/worksheets/sheet1.xml";

// Indexes 0 to 9: the export's header, a typical row, an empty string
// and a long one.
const string_pool& table() {
  static const string_pool strings = [] {
    string_pool made;
    for (const char* text : {"主机记录", "类型", "TTL", "记录值", "优先级", "线路", "www", "A", "", ""})
      (void)made.add(text);  // a few bytes, far from the 4 GiB cap
    return made;
  }();
  return strings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto zipped = stored_zip(part, std::span(data, size));
  auto package = zip_container::open(zipped);
  if (!package) return 0;  // a part too large for a zip member of this shape
  const worksheet_context context{table(), false};
  const auto read = read_worksheet(*package, part, "Sheet1", context);
  if (read) check_sheet(*read);
  else check_error(read.error());
  return 0;
}
