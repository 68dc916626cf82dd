// The binary EncryptionHeader and EncryptionVerifier that CryptoAPI RC4
// (in an .xls FILEPASS record) and ECMA-376 Standard encryption (in an
// .xlsx EncryptionInfo stream) share: which cipher, which key length, and
// the salt and encrypted verifier a password is checked against.
#pragma once

#include <cstdint>
#include <vector>

#include "workbook/decrypt/byte_cursor.h"

namespace cryptoapi {

constexpr std::uint32_t alg_rc4 = 0x6801;
constexpr std::uint32_t alg_aes128 = 0x660E;
constexpr std::uint32_t alg_aes192 = 0x660F;
constexpr std::uint32_t alg_aes256 = 0x6610;
constexpr std::uint32_t alg_hash_sha1 = 0x8004;

constexpr std::uint32_t flag_cryptoapi = 0x04;
constexpr std::uint32_t flag_external = 0x10;
constexpr std::uint32_t flag_aes = 0x20;

struct header {
  std::uint32_t flags = 0;
  std::uint32_t alg_id = 0;
  std::uint32_t alg_id_hash = 0;
  std::uint32_t key_bits = 0;  // as stored: 0 may stand for the algorithm's default
  std::vector<std::uint8_t> salt;                     // 16 bytes
  std::vector<std::uint8_t> encrypted_verifier;       // 16 bytes
  std::vector<std::uint8_t> encrypted_verifier_hash;  // `stored_hash_bytes` bytes
};

// Reads EncryptionHeader.Flags, the header size, the header and the
// verifier from `in`, which stands just past the version (and, in a
// stream, the outer flags). The verifier's hash takes `stored_hash_bytes`
// (20 under RC4, 32 under AES, whose blocks pad the 20-byte SHA-1).
// Corrupt when a length disagrees with the bytes there.
decrypt_result<header> read(byte_cursor& in, std::size_t stored_hash_bytes);

}  // namespace cryptoapi
