// What decrypting an encrypted workbook can fail with, as a kind plus the
// words a message needs; the reader turns it into its own open failure.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "workbook/decrypt/crypto_primitives.h"

struct decrypt_error {
  enum class kind {
    needs_password,  // encrypted with a password other than the built-in default one
    unsupported,     // an encryption scheme or algorithm we do not decrypt
    corrupt,         // a structure that fails a check (lengths, sizes, integrity)
    too_large,       // past a cap of the reader
    crypto_failed,   // the cryptographic library failed or lacks the algorithm
  };
  kind what;
  std::string detail;  // plain ASCII, e.g. "EncryptionInfo: the salt has 12 bytes, not 16"
};

template <typename T>
using decrypt_result = std::expected<T, decrypt_error>;

inline decrypt_error crypto_failure(const crypto::crypto_error& error) {
  return decrypt_error{decrypt_error::kind::crypto_failed, error.detail};
}

// The password Excel encrypts with when none is asked for when opening
// ("VelvetSweatshop", documented with the Office file formats), as the
// UTF-16LE bytes every key derivation starts from.
std::span<const std::uint8_t> default_password_utf16le();
