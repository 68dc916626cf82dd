// Feeds arbitrary bytes to the decryption of encrypted workbooks. The
// first byte picks the input: 'w' a BIFF Workbook stream (its FILEPASS
// record parsed and the records after it decrypted), 'i' an
// EncryptionInfo stream (Standard's binary header or Agile's XML), 'p'
// an EncryptionInfo of the length in the next two bytes followed by an
// EncryptedPackage. A package is decrypted only when its key derivation
// is cheap (Standard, or Agile spun at most 1000 times), so that the
// target stays fast; the parsing it reaches is the same.
#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "workbook/decrypt/biff_decryptor.h"
#include "workbook/decrypt/ooxml_decryptor.h"
#include "workbook/decrypt/ooxml_encryption_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  switch (data[0]) {
    case 'w': {
      std::vector<std::uint8_t> stream(rest.begin(), rest.end());
      (void)decrypt_workbook_stream(stream);
      break;
    }
    case 'i':
      (void)parse_encryption_info(rest);
      break;
    case 'p': {
      if (rest.size() < 2) break;
      const std::size_t info_size = rest[0] | rest[1] << 8;
      if (rest.size() - 2 < info_size) break;
      const auto info = rest.subspan(2, info_size);
      const auto package = rest.subspan(2 + info_size);
      auto parsed = parse_encryption_info(info);
      if (!parsed) break;
      if (const auto* agile = std::get_if<agile_encryption>(&*parsed); agile && agile->spin_count > 1000) break;
      auto decrypted = decrypt_ooxml_package(info, package);
      if (decrypted && decrypted->package.size() > package.size()) __builtin_trap();  // never more than it held
      break;
    }
    default:
      break;
  }
  return 0;
}
