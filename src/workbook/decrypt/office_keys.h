// The key derivations of the Office encryption schemes, from a password
// (UTF-16LE bytes) to the key of one block. Pure functions over the
// digests of crypto_primitives.h.
#pragma once

#include <cstdint>
#include <span>

#include "workbook/decrypt/crypto_primitives.h"
#include "workbook/decrypt/decrypt_error.h"

namespace office_keys {

using crypto::byte_view;
using crypto::bytes;

// Binary RC4 (version 1.1): the 5-byte intermediate key made from the
// password and the 16-byte salt with MD5.
decrypt_result<bytes> rc4_intermediate(crypto::hasher& md5, byte_view password, byte_view salt);
// The 16-byte RC4 key of block `block` under that intermediate key.
decrypt_result<bytes> rc4_block_key(crypto::hasher& md5, byte_view intermediate, std::uint32_t block);

// CryptoAPI RC4: H0 = SHA-1(salt + password).
decrypt_result<bytes> cryptoapi_base(crypto::hasher& sha1, byte_view password, byte_view salt);
// The RC4 key of block `block`: SHA-1(H0 + block) cut to `key_bits`; a
// 40-bit key is padded with zeros to 128 bits, as CryptoAPI does.
decrypt_result<bytes> cryptoapi_block_key(crypto::hasher& sha1, byte_view base, std::uint32_t block,
                                          std::uint32_t key_bits);

// ECMA-376 Standard encryption: the AES key of `key_bits` from the
// password and salt (SHA-1 iterated 50,000 times, then the CryptoAPI
// key expansion).
decrypt_result<bytes> standard_key(crypto::hasher& sha1, byte_view password, byte_view salt, std::uint32_t key_bits);

// ECMA-376 Agile encryption: the password hashed with the salt and then
// `spin_count` times.
decrypt_result<bytes> agile_password_hash(crypto::hasher& hash, byte_view password, byte_view salt,
                                          std::uint32_t spin_count);
// H(hash + block_key) cut, or padded with 0x36, to `length` bytes.
decrypt_result<bytes> agile_derive(crypto::hasher& hash, byte_view hashed, byte_view block_key, std::size_t length);

// `bytes` cut to `length`, or padded to it with `pad`.
bytes fit(bytes value, std::size_t length, std::uint8_t pad);

}  // namespace office_keys
