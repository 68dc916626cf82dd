// Key derivations of binary RC4, CryptoAPI RC4, and ECMA-376 Standard and
// Agile encryption, step for step as the Office file formats define them.
#include "workbook/decrypt/office_keys.h"

#include <array>

namespace office_keys {
namespace {

std::array<std::uint8_t, 4> little_endian(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

decrypt_result<bytes> digest(crypto::hasher& hash, std::initializer_list<byte_view> parts) {
  auto out = hash.digest(parts);
  if (!out) return std::unexpected(crypto_failure(out.error()));
  return std::move(*out);
}

}  // namespace

bytes fit(bytes value, std::size_t length, std::uint8_t pad) {
  value.resize(length, pad);
  return value;
}

decrypt_result<bytes> rc4_intermediate(crypto::hasher& md5, byte_view password, byte_view salt) {
  auto h0 = digest(md5, {password});
  if (!h0) return h0;
  bytes repeated;
  repeated.reserve(16 * (5 + salt.size()));
  for (int i = 0; i < 16; ++i) {
    repeated.insert(repeated.end(), h0->begin(), h0->begin() + 5);
    repeated.insert(repeated.end(), salt.begin(), salt.end());
  }
  auto h1 = digest(md5, {repeated});
  if (!h1) return h1;
  return fit(std::move(*h1), 5, 0);
}

decrypt_result<bytes> rc4_block_key(crypto::hasher& md5, byte_view intermediate, std::uint32_t block) {
  const auto number = little_endian(block);
  return digest(md5, {intermediate, number});
}

decrypt_result<bytes> cryptoapi_base(crypto::hasher& sha1, byte_view password, byte_view salt) {
  return digest(sha1, {salt, password});
}

decrypt_result<bytes> cryptoapi_block_key(crypto::hasher& sha1, byte_view base, std::uint32_t block,
                                          std::uint32_t key_bits) {
  const auto number = little_endian(block);
  auto final_hash = digest(sha1, {base, number});
  if (!final_hash) return final_hash;
  if (key_bits == 40) return fit(fit(std::move(*final_hash), 5, 0), 16, 0);
  return fit(std::move(*final_hash), key_bits / 8, 0);
}

decrypt_result<bytes> standard_key(crypto::hasher& sha1, byte_view password, byte_view salt, std::uint32_t key_bits) {
  auto hashed = agile_password_hash(sha1, password, salt, 50000);
  if (!hashed) return hashed;
  const auto block_zero = little_endian(0);
  auto final_hash = digest(sha1, {*hashed, block_zero});
  if (!final_hash) return final_hash;
  // CryptoAPI's CryptDeriveKey: two 64-byte buffers of 0x36 and 0x5C with
  // the hash XORed into their start, each hashed; the key is cut from the
  // two digests one after the other.
  std::array<std::uint8_t, 64> inner{};
  std::array<std::uint8_t, 64> outer{};
  inner.fill(0x36);
  outer.fill(0x5C);
  for (std::size_t i = 0; i < final_hash->size(); ++i) {
    inner[i] ^= (*final_hash)[i];
    outer[i] ^= (*final_hash)[i];
  }
  auto x1 = digest(sha1, {inner});
  if (!x1) return x1;
  auto x2 = digest(sha1, {outer});
  if (!x2) return x2;
  x1->insert(x1->end(), x2->begin(), x2->end());
  return fit(std::move(*x1), key_bits / 8, 0);
}

decrypt_result<bytes> agile_password_hash(crypto::hasher& hash, byte_view password, byte_view salt,
                                          std::uint32_t spin_count) {
  auto hashed = digest(hash, {salt, password});
  if (!hashed) return hashed;
  for (std::uint32_t i = 0; i < spin_count; ++i) {
    const auto number = little_endian(i);
    auto next = hash.digest({number, *hashed});
    if (!next) return std::unexpected(crypto_failure(next.error()));
    *hashed = std::move(*next);
  }
  return hashed;
}

decrypt_result<bytes> agile_derive(crypto::hasher& hash, byte_view hashed, byte_view block_key, std::size_t length) {
  auto derived = digest(hash, {hashed, block_key});
  if (!derived) return derived;
  return fit(std::move(*derived), length, 0x36);
}

}  // namespace office_keys
