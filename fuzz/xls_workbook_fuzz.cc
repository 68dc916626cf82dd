// Opens arbitrary bytes as a legacy workbook, as the tool does once
// open_workbook_bytes has seen the compound file's signature: the OLE2
// container (ole_container.h), then the BIFF globals and every worksheet.
#include <cstddef>
#include <cstdint>
#include <span>

#include "workbook/workbook.h"
#include "workbook_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check_workbook(read_xls(std::span(data, size)));
  return 0;
}
