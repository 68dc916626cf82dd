// EncryptionInfo: the version tells Standard from Agile; Standard's
// binary header is read here, Agile's XML in agile_encryption_xml.cc.
#include "workbook/decrypt/ooxml_encryption_info.h"

#include "workbook/decrypt/byte_cursor.h"
#include "workbook/decrypt/cryptoapi_header.h"

namespace {

decrypt_error unsupported(std::string detail) {
  return decrypt_error{decrypt_error::kind::unsupported, "EncryptionInfo: " + std::move(detail)};
}

decrypt_result<standard_encryption> parse_standard(byte_cursor& in) {
  auto header = cryptoapi::read(in, 32);
  if (!header) return std::unexpected(header.error());
  if ((header->flags & cryptoapi::flag_external) != 0)
    return std::unexpected(unsupported("the key comes from an external provider"));
  if ((header->flags & cryptoapi::flag_cryptoapi) == 0 || (header->flags & cryptoapi::flag_aes) == 0)
    return std::unexpected(unsupported("Standard encryption without AES"));
  std::uint32_t key_bits = 0;
  switch (header->alg_id) {
    case 0:
    case cryptoapi::alg_aes128: key_bits = 128; break;
    case cryptoapi::alg_aes192: key_bits = 192; break;
    case cryptoapi::alg_aes256: key_bits = 256; break;
    default: return std::unexpected(unsupported("Standard encryption with the algorithm " + std::to_string(header->alg_id)));
  }
  if (header->alg_id_hash != 0 && header->alg_id_hash != cryptoapi::alg_hash_sha1)
    return std::unexpected(unsupported("Standard encryption with a hash other than SHA-1"));
  if (header->key_bits != key_bits && !(header->alg_id == 0 && header->key_bits == 0))
    return std::unexpected(in.fault("a key of " + std::to_string(header->key_bits) + " bits for AES-" +
                                    std::to_string(key_bits)));
  return standard_encryption{key_bits, std::move(header->salt), std::move(header->encrypted_verifier),
                             std::move(header->encrypted_verifier_hash)};
}

}  // namespace

decrypt_result<encryption_info> parse_encryption_info(std::span<const std::uint8_t> stream) {
  byte_cursor in(stream, "EncryptionInfo");
  auto major = in.u16("vMajor");
  if (!major) return std::unexpected(major.error());
  auto minor = in.u16("vMinor");
  if (!minor) return std::unexpected(minor.error());
  if (*major >= 2 && *major <= 4 && *minor == 2) {
    auto standard = parse_standard(in);
    if (!standard) return std::unexpected(standard.error());
    return std::move(*standard);
  }
  if (*major == 4 && *minor == 4) {
    auto reserved = in.u32("Reserved");
    if (!reserved) return std::unexpected(reserved.error());
    auto agile = parse_agile_xml(stream.subspan(in.offset()));
    if (!agile) return std::unexpected(agile.error());
    return std::move(*agile);
  }
  if ((*major == 3 || *major == 4) && *minor == 3) return std::unexpected(unsupported("Extensible encryption"));
  return std::unexpected(unsupported("unknown version " + std::to_string(*major) + "." + std::to_string(*minor)));
}
