// Opens arbitrary bytes as a compound file, as the tool does once
// open_workbook_bytes has seen its signature: the OLE2 container
// (ole_container.h), then the BIFF stream, decrypted when a FILEPASS says
// so, with its globals and every worksheet, or an encrypted package
// decrypted and read as an .xlsx.
#include <cstddef>
#include <cstdint>
#include <span>

#include "workbook/workbook.h"
#include "workbook_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check_workbook(read_xls(std::span(data, size)));
  return 0;
}
