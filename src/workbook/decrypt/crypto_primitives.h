// The few cryptographic primitives that decrypting an encrypted workbook
// takes: the MD5, SHA-1 and SHA-512 digests, HMAC over those, RC4, and
// AES-128/192/256 decryption in ECB and CBC mode without padding. Nothing
// here knows a file format. The header names no library type, so that a
// build on another platform can put its own system's implementation
// behind it: crypto_primitives_openssl.cc is the one on libcrypto,
// crypto_primitives_cng.cc the one on Windows' CNG.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace crypto {

struct crypto_error {
  enum class kind {
    unavailable,  // the library lacks the algorithm (e.g. RC4 without OpenSSL's legacy provider)
    failed,       // the library refused a call (bad key length, out of memory)
  };
  kind what;
  std::string detail;  // plain ASCII, e.g. "RC4 is unavailable: ..."
};

template <typename T>
using result = std::expected<T, crypto_error>;

using bytes = std::vector<std::uint8_t>;
using byte_view = std::span<const std::uint8_t>;

enum class hash_kind { md5, sha1, sha512 };

// The digest length of `kind` in bytes.
constexpr std::size_t digest_size(hash_kind kind) {
  switch (kind) {
    case hash_kind::md5: return 16;
    case hash_kind::sha1: return 20;
    case hash_kind::sha512: return 64;
  }
  return 0;
}

// Digests of one algorithm, computed over the concatenation of the parts
// given; one hasher serves many digests (the key derivations run up to
// some 10^5 of them), but one thread.
class hasher {
 public:
  // Fails with unavailable when the library has no such digest.
  static result<hasher> make(hash_kind kind);

  hasher(hasher&&) noexcept;
  hasher& operator=(hasher&&) noexcept;
  ~hasher();

  hash_kind kind() const { return kind_; }
  // The digest of the concatenation of `parts`; fails only when the
  // library does.
  result<bytes> digest(std::initializer_list<byte_view> parts);

 private:
  struct state;
  hasher(hash_kind kind, std::unique_ptr<state> implementation);
  hash_kind kind_;
  std::unique_ptr<state> state_;
};

// HMAC of `data` under `key` with the digest `kind`.
result<bytes> hmac(hash_kind kind, byte_view key, byte_view data);

// An RC4 key stream, which rekey() restarts under a new key (1 to 256
// bytes). apply() XORs the next bytes of the stream into `data`.
class rc4_stream {
 public:
  // Fails with unavailable when RC4 cannot be had (OpenSSL keeps it in its
  // legacy provider, which may be missing); never on Windows.
  static result<rc4_stream> make();

  rc4_stream(rc4_stream&&) noexcept;
  rc4_stream& operator=(rc4_stream&&) noexcept;
  ~rc4_stream();

  result<void> rekey(byte_view key);
  result<void> apply(std::span<std::uint8_t> data);
  // Advances the stream by `count` bytes without using them.
  result<void> skip(std::size_t count);

 private:
  struct state;
  explicit rc4_stream(std::unique_ptr<state> implementation);
  std::unique_ptr<state> state_;
};

enum class aes_chaining { ecb, cbc };

// AES decryption without padding under one key of 16, 24 or 32 bytes.
class aes_decryptor {
 public:
  // Fails with failed for any other key length.
  static result<aes_decryptor> make(aes_chaining chaining, byte_view key);

  aes_decryptor(aes_decryptor&&) noexcept;
  aes_decryptor& operator=(aes_decryptor&&) noexcept;
  ~aes_decryptor();

  // Decrypts `data` (a multiple of 16 bytes) in place, each call a message
  // of its own; `iv` (16 bytes) is used in CBC mode and ignored in ECB.
  result<void> decrypt(byte_view iv, std::span<std::uint8_t> data);

 private:
  struct state;
  explicit aes_decryptor(std::unique_ptr<state> implementation);
  std::unique_ptr<state> state_;
};

}  // namespace crypto
