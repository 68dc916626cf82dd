// The EncryptionInfo stream of an encrypted OOXML package (a compound
// file with the streams EncryptionInfo and EncryptedPackage): ECMA-376
// Standard encryption (a binary CryptoAPI header, AES-ECB) or Agile
// encryption (an XML description, AES-CBC). Parsing only: what the
// values mean for decryption is ooxml_decryptor.cc's job.
#pragma once

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "workbook/decrypt/crypto_primitives.h"
#include "workbook/decrypt/decrypt_error.h"

struct standard_encryption {
  std::uint32_t key_bits = 0;  // 128, 192 or 256
  crypto::bytes salt;                     // 16 bytes
  crypto::bytes encrypted_verifier;       // 16 bytes
  crypto::bytes encrypted_verifier_hash;  // 32 bytes
};

// The parameters of one Agile key: keyData or the password's encryptedKey.
struct agile_key_parameters {
  crypto::bytes salt;
  std::uint32_t block_size = 0;  // 16: AES alone is accepted
  std::uint32_t key_bits = 0;    // 128, 192 or 256
  crypto::hash_kind hash = crypto::hash_kind::sha512;
};

struct agile_encryption {
  agile_key_parameters key_data;
  bool has_integrity = false;
  crypto::bytes encrypted_hmac_key;
  crypto::bytes encrypted_hmac_value;
  agile_key_parameters password;
  std::uint32_t spin_count = 0;
  crypto::bytes encrypted_verifier_hash_input;
  crypto::bytes encrypted_verifier_hash_value;
  crypto::bytes encrypted_key_value;
};

using encryption_info = std::variant<standard_encryption, agile_encryption>;

// Excel spins 100,000 times; a file asking for more than this is refused
// as too_large, since each spin is a digest.
constexpr std::uint32_t max_spin_count = 1'000'000;

// Parses the whole EncryptionInfo stream. Fails with unsupported for
// Extensible encryption, a key protected only by a certificate, or an
// algorithm other than AES with SHA-1 or SHA-512; corrupt when a length
// or value disagrees with the format; too_large past max_spin_count.
decrypt_result<encryption_info> parse_encryption_info(std::span<const std::uint8_t> stream);

// The Agile description alone (the XML after the 8-byte prefix).
decrypt_result<agile_encryption> parse_agile_xml(std::span<const std::uint8_t> xml);
