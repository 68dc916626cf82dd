// Standard encryption: one AES-ECB key from the password, the package
// encrypted as one message. Agile encryption: the password unlocks a
// random key, which decrypts the package in segments of 4096 bytes, each
// with an IV of its own, and an HMAC over the encrypted stream guards it.
#include "workbook/decrypt/ooxml_decryptor.h"

#include <algorithm>
#include <array>

#include "workbook/decrypt/byte_cursor.h"
#include "workbook/decrypt/office_keys.h"
#include "workbook/decrypt/ooxml_encryption_info.h"

namespace {

using crypto::byte_view;
using crypto::bytes;

constexpr std::size_t agile_segment = 4096;

// The block keys of Agile encryption, fixed by the format.
constexpr std::array<std::uint8_t, 8> verifier_input_block = {0xfe, 0xa7, 0xd2, 0x76, 0x3b, 0x4b, 0x9e, 0x79};
constexpr std::array<std::uint8_t, 8> verifier_value_block = {0xd7, 0xaa, 0x0f, 0x6d, 0x30, 0x61, 0x34, 0x4e};
constexpr std::array<std::uint8_t, 8> key_value_block = {0x14, 0x6e, 0x0b, 0xe7, 0xab, 0xac, 0xd0, 0xd6};
constexpr std::array<std::uint8_t, 8> hmac_key_block = {0x5f, 0xb2, 0xad, 0x01, 0x0c, 0xb9, 0xe1, 0xf6};
constexpr std::array<std::uint8_t, 8> hmac_value_block = {0xa0, 0x67, 0x7f, 0x02, 0xb2, 0x2c, 0x84, 0x33};

decrypt_error corrupt(std::string detail) {
  return decrypt_error{decrypt_error::kind::corrupt, "EncryptedPackage: " + std::move(detail)};
}

decrypt_error needs_password(const char* scheme) {
  return decrypt_error{decrypt_error::kind::needs_password,
                       std::string("EncryptionInfo: the package is encrypted (") + scheme +
                           ") with a password other than the default one"};
}

// The declared size and the encrypted bytes that hold it, whole AES blocks.
struct package_layout {
  std::uint64_t size;
  byte_view encrypted;  // the first `size` rounded up to 16 bytes of the data
};

decrypt_result<package_layout> layout_of(byte_view stream, std::uint64_t max_size) {
  byte_cursor in(stream, "EncryptedPackage");
  auto size = in.u64("StreamSize");
  if (!size) return std::unexpected(size.error());
  if (*size > max_size)
    return std::unexpected(decrypt_error{decrypt_error::kind::too_large,
                                         "EncryptedPackage: the package declares " + std::to_string(*size) +
                                             " bytes, past the cap of " + std::to_string(max_size)});
  const std::uint64_t padded = (*size + 15) / 16 * 16;
  if (padded > in.left())
    return std::unexpected(corrupt("the package declares " + std::to_string(*size) + " bytes, the stream holds " +
                                   std::to_string(in.left())));
  return package_layout{*size, stream.subspan(8, static_cast<std::size_t>(padded))};
}

decrypt_result<void> aes(crypto::aes_decryptor& cipher, byte_view iv, std::span<std::uint8_t> data) {
  if (auto done = cipher.decrypt(iv, data); !done) return std::unexpected(crypto_failure(done.error()));
  return {};
}

decrypt_result<crypto::aes_decryptor> aes_key(crypto::aes_chaining chaining, byte_view key) {
  auto made = crypto::aes_decryptor::make(chaining, key);
  if (!made) return std::unexpected(crypto_failure(made.error()));
  return std::move(*made);
}

decrypt_result<crypto::hasher> hasher_for(crypto::hash_kind kind) {
  auto made = crypto::hasher::make(kind);
  if (!made) return std::unexpected(crypto_failure(made.error()));
  return std::move(*made);
}

// --- Standard ----------------------------------------------------------------

decrypt_result<bytes> decrypt_standard(const standard_encryption& info, byte_view stream, std::uint64_t max_size) {
  auto sha1 = hasher_for(crypto::hash_kind::sha1);
  if (!sha1) return std::unexpected(sha1.error());
  auto key = office_keys::standard_key(*sha1, default_password_utf16le(), info.salt, info.key_bits);
  if (!key) return std::unexpected(key.error());
  auto cipher = aes_key(crypto::aes_chaining::ecb, *key);
  if (!cipher) return std::unexpected(cipher.error());

  bytes verifier = info.encrypted_verifier;
  bytes verifier_hash = info.encrypted_verifier_hash;
  if (auto done = aes(*cipher, {}, verifier); !done) return std::unexpected(done.error());
  if (auto done = aes(*cipher, {}, verifier_hash); !done) return std::unexpected(done.error());
  auto expected = sha1->digest({verifier});
  if (!expected) return std::unexpected(crypto_failure(expected.error()));
  if (!std::equal(expected->begin(), expected->end(), verifier_hash.begin()))
    return std::unexpected(needs_password("Standard"));

  auto layout = layout_of(stream, max_size);
  if (!layout) return std::unexpected(layout.error());
  bytes package(layout->encrypted.begin(), layout->encrypted.end());
  if (auto done = aes(*cipher, {}, package); !done) return std::unexpected(done.error());
  package.resize(static_cast<std::size_t>(layout->size));
  return package;
}

// --- Agile -------------------------------------------------------------------

decrypt_result<bytes> decrypt_value(crypto::aes_decryptor& cipher, byte_view iv, const bytes& encrypted,
                                    std::size_t keep) {
  bytes value = encrypted;
  if (auto done = aes(cipher, iv, value); !done) return std::unexpected(done.error());
  value.resize(keep);  // the parser checked that `encrypted` holds at least `keep` bytes
  return value;
}

// The secret key, once the default password has passed the verifier.
decrypt_result<bytes> agile_secret_key(const agile_encryption& info) {
  const agile_key_parameters& password = info.password;
  auto hash = hasher_for(password.hash);
  if (!hash) return std::unexpected(hash.error());
  auto hashed = office_keys::agile_password_hash(*hash, default_password_utf16le(), password.salt, info.spin_count);
  if (!hashed) return std::unexpected(hashed.error());
  const bytes iv = office_keys::fit(password.salt, password.block_size, 0x36);
  const std::size_t key_bytes = password.key_bits / 8;

  auto derive_and_decrypt = [&](const auto& block_key, const bytes& encrypted, std::size_t keep) -> decrypt_result<bytes> {
    auto key = office_keys::agile_derive(*hash, *hashed, block_key, key_bytes);
    if (!key) return std::unexpected(key.error());
    auto cipher = aes_key(crypto::aes_chaining::cbc, *key);
    if (!cipher) return std::unexpected(cipher.error());
    return decrypt_value(*cipher, iv, encrypted, keep);
  };
  auto input = derive_and_decrypt(verifier_input_block, info.encrypted_verifier_hash_input, password.salt.size());
  if (!input) return input;
  auto value = derive_and_decrypt(verifier_value_block, info.encrypted_verifier_hash_value,
                                  crypto::digest_size(password.hash));
  if (!value) return value;
  auto expected = hash->digest({*input});
  if (!expected) return std::unexpected(crypto_failure(expected.error()));
  if (*expected != *value) return std::unexpected(needs_password("Agile"));
  return derive_and_decrypt(key_value_block, info.encrypted_key_value, info.key_data.key_bits / 8);
}

decrypt_result<void> check_integrity(const agile_encryption& info, crypto::aes_decryptor& cipher, crypto::hasher& hash,
                                     byte_view stream) {
  const agile_key_parameters& data = info.key_data;
  const std::size_t hash_bytes = crypto::digest_size(data.hash);
  auto key_iv = office_keys::agile_derive(hash, data.salt, hmac_key_block, data.block_size);
  if (!key_iv) return std::unexpected(key_iv.error());
  auto value_iv = office_keys::agile_derive(hash, data.salt, hmac_value_block, data.block_size);
  if (!value_iv) return std::unexpected(value_iv.error());
  auto hmac_key = decrypt_value(cipher, *key_iv, info.encrypted_hmac_key, hash_bytes);
  if (!hmac_key) return std::unexpected(hmac_key.error());
  auto hmac_value = decrypt_value(cipher, *value_iv, info.encrypted_hmac_value, hash_bytes);
  if (!hmac_value) return std::unexpected(hmac_value.error());
  auto actual = crypto::hmac(data.hash, *hmac_key, stream);
  if (!actual) return std::unexpected(crypto_failure(actual.error()));
  if (*actual != *hmac_value) return std::unexpected(corrupt("the package fails its integrity check (HMAC)"));
  return {};
}

decrypt_result<bytes> decrypt_agile(const agile_encryption& info, byte_view stream, std::uint64_t max_size) {
  auto secret = agile_secret_key(info);
  if (!secret) return std::unexpected(secret.error());
  auto cipher = aes_key(crypto::aes_chaining::cbc, *secret);
  if (!cipher) return std::unexpected(cipher.error());
  auto hash = hasher_for(info.key_data.hash);
  if (!hash) return std::unexpected(hash.error());
  auto layout = layout_of(stream, max_size);
  if (!layout) return std::unexpected(layout.error());
  if (info.has_integrity) {
    if (auto intact = check_integrity(info, *cipher, *hash, stream); !intact) return std::unexpected(intact.error());
  }

  bytes package(layout->encrypted.begin(), layout->encrypted.end());
  std::span<std::uint8_t> rest(package);
  for (std::uint32_t segment = 0; !rest.empty(); ++segment) {
    const std::array<std::uint8_t, 4> number = {static_cast<std::uint8_t>(segment), static_cast<std::uint8_t>(segment >> 8),
                                                static_cast<std::uint8_t>(segment >> 16),
                                                static_cast<std::uint8_t>(segment >> 24)};
    auto iv = office_keys::agile_derive(*hash, info.key_data.salt, number, info.key_data.block_size);
    if (!iv) return std::unexpected(iv.error());
    const std::size_t chunk = std::min(rest.size(), agile_segment);
    if (auto done = aes(*cipher, *iv, rest.first(chunk)); !done) return std::unexpected(done.error());
    rest = rest.subspan(chunk);
  }
  package.resize(static_cast<std::size_t>(layout->size));
  return package;
}

}  // namespace

decrypt_result<decrypted_package> decrypt_ooxml_package(std::span<const std::uint8_t> encryption_info,
                                                        std::span<const std::uint8_t> encrypted_package,
                                                        std::uint64_t max_size) {
  auto info = parse_encryption_info(encryption_info);
  if (!info) return std::unexpected(info.error());
  if (const auto* standard = std::get_if<standard_encryption>(&*info)) {
    auto package = decrypt_standard(*standard, encrypted_package, max_size);
    if (!package) return std::unexpected(package.error());
    return decrypted_package{ooxml_scheme::standard, std::move(*package)};
  }
  auto package = decrypt_agile(std::get<agile_encryption>(*info), encrypted_package, max_size);
  if (!package) return std::unexpected(package.error());
  return decrypted_package{ooxml_scheme::agile, std::move(*package)};
}
