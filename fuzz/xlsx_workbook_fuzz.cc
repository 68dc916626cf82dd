// Opens arbitrary bytes as an .xlsx workbook through open_workbook_bytes,
// as the tool does: the package through libzip, its relationships, the
// workbook part, the shared strings and every worksheet; or, from the
// seeds of encrypted packages, a compound file whose EncryptionInfo and
// EncryptedPackage are decrypted into such a package first.
#include <cstddef>
#include <cstdint>
#include <span>

#include "workbook/workbook.h"
#include "workbook_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check_workbook(open_workbook_bytes(std::span(data, size)));
  return 0;
}
