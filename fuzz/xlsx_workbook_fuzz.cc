// Opens arbitrary bytes as an .xlsx workbook, as the tool does once
// open_workbook_bytes has seen the zip signature: the package through
// libzip, its relationships, the workbook part, the shared strings and
// every worksheet.
#include <cstddef>
#include <cstdint>
#include <span>

#include "workbook/workbook.h"
#include "workbook_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check_workbook(read_xlsx(std::span(data, size)));
  return 0;
}
