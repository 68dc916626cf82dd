// Decryption of an encrypted OOXML package: given the bytes of the
// EncryptionInfo and EncryptedPackage streams of the compound file that
// an encrypted .xlsx is, checks the built-in default password and returns
// the package (the zip an unencrypted .xlsx would be).
#pragma once

#include <cstdint>
#include <span>

#include "workbook/decrypt/crypto_primitives.h"
#include "workbook/decrypt/decrypt_error.h"

// The reader refuses files past 512 MiB; a package never decrypts to more
// than its encrypted stream, so this bounds the output the same way.
constexpr std::uint64_t max_decrypted_package_size = 512ull << 20;

enum class ooxml_scheme { standard, agile };

struct decrypted_package {
  ooxml_scheme scheme;
  crypto::bytes package;
};

// Fails with needs_password when the default password does not pass the
// verifier, corrupt when a size or length disagrees (the package declares
// more bytes than its stream holds) or Agile's integrity check fails,
// too_large when the declared size passes `max_size`, and with the errors
// of parse_encryption_info.
decrypt_result<decrypted_package> decrypt_ooxml_package(std::span<const std::uint8_t> encryption_info,
                                                        std::span<const std::uint8_t> encrypted_package,
                                                        std::uint64_t max_size = max_decrypted_package_size);
