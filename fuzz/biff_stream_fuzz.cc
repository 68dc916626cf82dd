// Walks arbitrary bytes as a bare BIFF workbook stream, past the compound
// file: the globals (BOF, CODEPAGE, BOUNDSHEET, SST with its CONTINUE
// records), then each worksheet substream they point at, the way read_xls
// does with the stream it copied out. Reaches the record readers far more
// often than the whole-file target, which first needs a valid container.
#include <cstddef>
#include <cstdint>
#include <span>

#include "workbook/xls_globals.h"
#include "workbook/xls_sheet.h"
#include "workbook_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span stream(data, size);
  const auto globals = read_xls_globals(stream);
  if (!globals) {
    check_error(globals.error());
    return 0;
  }
  for (const auto& entry : globals->sheets) {
    const auto read = read_xls_sheet(stream, *globals, entry);
    if (read) check_sheet(*read);
    else check_error(read.error());
  }
  return 0;
}
