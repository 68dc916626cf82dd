// Walks arbitrary bytes as a bare BIFF workbook stream, past the compound
// file: read_xls_stream, the same walk read_xls makes over the stream it
// copied out (the globals with BOF, CODEPAGE, BOUNDSHEET and SST with its
// CONTINUE records, then every worksheet substream), decrypting it first
// when its globals have a FILEPASS. Reaches the record
// readers far more often than the whole-file target, whose inputs must
// first make a valid container.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "workbook/workbook.h"
#include "workbook_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check_workbook(read_xls_stream(std::vector<std::uint8_t>(data, data + size)));
  return 0;
}
