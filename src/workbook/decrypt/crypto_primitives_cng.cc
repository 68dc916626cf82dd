// The primitives of crypto_primitives.h on Windows' CNG (bcrypt.dll), so
// that the Windows build needs no OpenSSL. Each algorithm provider is
// opened once per process and shared: opening one is CNG's costly step,
// and a provider handle serves any number of hashes and keys.
//
// RC4 is the exception: it is computed here. CNG has RC4 on Windows, but
// wine's bcrypt, under which the Windows build's tests run, has none
// (BCryptOpenAlgorithmProvider answers STATUS_NOT_IMPLEMENTED in wine
// 8.0), and a cipher that no test could reach would ship untried. RC4
// guards nothing secret here: the workbooks it decrypts are keyed by the
// published default password.
#include "workbook/decrypt/crypto_primitives.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first: bcrypt.h uses its types.
#include <bcrypt.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cwchar>
#include <numeric>

namespace crypto {
namespace {

struct provider_closer {
  void operator()(BCRYPT_ALG_HANDLE provider) const { BCryptCloseAlgorithmProvider(provider, 0); }
};
struct hash_destroyer {
  void operator()(BCRYPT_HASH_HANDLE hash) const { BCryptDestroyHash(hash); }
};
struct key_destroyer {
  void operator()(BCRYPT_KEY_HANDLE key) const { BCryptDestroyKey(key); }
};

// The three handle types are all void*.
using provider_ptr = std::unique_ptr<void, provider_closer>;
using hash_ptr = std::unique_ptr<void, hash_destroyer>;
using key_ptr = std::unique_ptr<void, key_destroyer>;

// CNG takes ULONG lengths; a chunk is also a whole number of AES blocks.
constexpr std::size_t max_chunk = std::size_t{1} << 30;

// CNG's reason, as the OpenSSL build appends OpenSSL's.
crypto_error failure(crypto_error::kind what, std::string detail, NTSTATUS status) {
  std::array<char, 32> code{};
  std::snprintf(code.data(), code.size(), " (NTSTATUS 0x%08lX)", static_cast<unsigned long>(status));
  return crypto_error{what, std::move(detail) + code.data()};
}

// CNG's calls take non-const buffers they only read.
PUCHAR input(byte_view bytes) { return const_cast<PUCHAR>(bytes.data()); }

// A provider opened once, or the status with which opening it failed.
struct opened_provider {
  provider_ptr handle;
  NTSTATUS status;
};

opened_provider open_provider(const wchar_t* algorithm, ULONG flags, const wchar_t* chaining = nullptr) {
  BCRYPT_ALG_HANDLE handle = nullptr;
  NTSTATUS status = BCryptOpenAlgorithmProvider(&handle, algorithm, nullptr, flags);
  if (!BCRYPT_SUCCESS(status)) return {nullptr, status};
  provider_ptr owned(handle);
  if (chaining != nullptr) {
    // The chaining mode set on the provider is every key's from it.
    const auto size = static_cast<ULONG>((std::wcslen(chaining) + 1) * sizeof(wchar_t));
    status = BCryptSetProperty(handle, BCRYPT_CHAINING_MODE,
                               reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(chaining)), size, 0);
    if (!BCRYPT_SUCCESS(status)) return {nullptr, status};
  }
  return {std::move(owned), status};
}

// The provider of a digest, or of HMAC over it; each opened at its first use.
const opened_provider& hash_provider(hash_kind kind, bool keyed) {
  switch (kind) {
    case hash_kind::md5: {
      static const opened_provider plain = open_provider(BCRYPT_MD5_ALGORITHM, 0);
      static const opened_provider hmac = open_provider(BCRYPT_MD5_ALGORITHM, BCRYPT_ALG_HANDLE_HMAC_FLAG);
      return keyed ? hmac : plain;
    }
    case hash_kind::sha1: {
      static const opened_provider plain = open_provider(BCRYPT_SHA1_ALGORITHM, 0);
      static const opened_provider hmac = open_provider(BCRYPT_SHA1_ALGORITHM, BCRYPT_ALG_HANDLE_HMAC_FLAG);
      return keyed ? hmac : plain;
    }
    case hash_kind::sha512:
      break;
  }
  static const opened_provider plain = open_provider(BCRYPT_SHA512_ALGORITHM, 0);
  static const opened_provider hmac = open_provider(BCRYPT_SHA512_ALGORITHM, BCRYPT_ALG_HANDLE_HMAC_FLAG);
  return keyed ? hmac : plain;
}

const opened_provider& aes_provider(aes_chaining chaining) {
  if (chaining == aes_chaining::cbc) {
    static const opened_provider cbc = open_provider(BCRYPT_AES_ALGORITHM, 0, BCRYPT_CHAIN_MODE_CBC);
    return cbc;
  }
  static const opened_provider ecb = open_provider(BCRYPT_AES_ALGORITHM, 0, BCRYPT_CHAIN_MODE_ECB);
  return ecb;
}

// The names the OpenSSL build's messages use.
const char* display_name(hash_kind kind) {
  switch (kind) {
    case hash_kind::md5: return "MD5";
    case hash_kind::sha1: return "SHA1";
    case hash_kind::sha512: return "SHA512";
  }
  return "";
}

// Feeds `data` to a hash or HMAC in chunks CNG's ULONG lengths can hold.
NTSTATUS hash_data(BCRYPT_HASH_HANDLE hash, byte_view data) {
  while (!data.empty()) {
    const std::size_t chunk = std::min(data.size(), max_chunk);
    const NTSTATUS status = BCryptHashData(hash, input(data), static_cast<ULONG>(chunk), 0);
    if (!BCRYPT_SUCCESS(status)) return status;
    data = data.subspan(chunk);
  }
  return 0;  // STATUS_SUCCESS
}

}  // namespace

// --- hasher ----------------------------------------------------------------

// One reusable hash object (BCryptFinishHash leaves it ready for the next
// digest), dropped and made again after any failure, so that a digest
// never starts from the leftovers of a failed one.
struct hasher::state {
  BCRYPT_ALG_HANDLE provider;
  hash_ptr hash;

  NTSTATUS make_hash() {
    BCRYPT_HASH_HANDLE handle = nullptr;
    const NTSTATUS status = BCryptCreateHash(provider, &handle, nullptr, 0, nullptr, 0, BCRYPT_HASH_REUSABLE_FLAG);
    if (BCRYPT_SUCCESS(status)) hash.reset(handle);
    return status;
  }
};

hasher::hasher(hash_kind kind, std::unique_ptr<state> implementation)
    : kind_(kind), state_(std::move(implementation)) {}
hasher::hasher(hasher&&) noexcept = default;
hasher& hasher::operator=(hasher&&) noexcept = default;
hasher::~hasher() = default;

result<hasher> hasher::make(hash_kind kind) {
  const opened_provider& provider = hash_provider(kind, false);
  if (!provider.handle)
    return std::unexpected(failure(crypto_error::kind::unavailable,
                                   std::string("the digest ") + display_name(kind) + " is unavailable",
                                   provider.status));
  auto implementation = std::make_unique<state>();
  implementation->provider = provider.handle.get();
  if (const NTSTATUS status = implementation->make_hash(); !BCRYPT_SUCCESS(status))
    return std::unexpected(failure(crypto_error::kind::failed, "the digest could not start", status));
  return hasher(kind, std::move(implementation));
}

result<bytes> hasher::digest(std::initializer_list<byte_view> parts) {
  if (!state_->hash) {
    if (const NTSTATUS status = state_->make_hash(); !BCRYPT_SUCCESS(status))
      return std::unexpected(failure(crypto_error::kind::failed, "the digest could not start", status));
  }
  for (byte_view part : parts) {
    if (const NTSTATUS status = hash_data(state_->hash.get(), part); !BCRYPT_SUCCESS(status)) {
      state_->hash.reset();
      return std::unexpected(failure(crypto_error::kind::failed, "the digest failed", status));
    }
  }
  bytes out(digest_size(kind_));
  const NTSTATUS status = BCryptFinishHash(state_->hash.get(), out.data(), static_cast<ULONG>(out.size()), 0);
  if (!BCRYPT_SUCCESS(status)) {
    state_->hash.reset();
    return std::unexpected(failure(crypto_error::kind::failed, "the digest could not finish", status));
  }
  return out;
}

// --- HMAC ------------------------------------------------------------------

result<bytes> hmac(hash_kind kind, byte_view key, byte_view data) {
  const opened_provider& provider = hash_provider(kind, true);
  if (!provider.handle)
    return std::unexpected(failure(crypto_error::kind::unavailable, "HMAC is unavailable", provider.status));
  if (key.size() > max_chunk)
    return std::unexpected(crypto_error{crypto_error::kind::failed, "HMAC could not start (the key is too long)"});
  BCRYPT_HASH_HANDLE handle = nullptr;
  NTSTATUS status =
      BCryptCreateHash(provider.handle.get(), &handle, nullptr, 0, input(key), static_cast<ULONG>(key.size()), 0);
  if (!BCRYPT_SUCCESS(status))
    return std::unexpected(failure(crypto_error::kind::failed, "HMAC could not start", status));
  const hash_ptr hash(handle);
  if (status = hash_data(hash.get(), data); !BCRYPT_SUCCESS(status))
    return std::unexpected(failure(crypto_error::kind::failed, "HMAC failed", status));
  bytes out(digest_size(kind));
  if (status = BCryptFinishHash(hash.get(), out.data(), static_cast<ULONG>(out.size()), 0); !BCRYPT_SUCCESS(status))
    return std::unexpected(failure(crypto_error::kind::failed, "HMAC could not finish", status));
  return out;
}

// --- RC4 -------------------------------------------------------------------

// The key schedule and the output of RC4 as the algorithm defines them
// (tested against RFC 6229's key streams).
struct rc4_stream::state {
  std::array<std::uint8_t, 256> permutation{};
  std::uint8_t i = 0;
  std::uint8_t j = 0;
  bool keyed = false;

  std::uint8_t next() {
    i = static_cast<std::uint8_t>(i + 1);
    j = static_cast<std::uint8_t>(j + permutation[i]);
    std::swap(permutation[i], permutation[j]);
    return permutation[static_cast<std::uint8_t>(permutation[i] + permutation[j])];
  }
};

rc4_stream::rc4_stream(std::unique_ptr<state> implementation) : state_(std::move(implementation)) {}
rc4_stream::rc4_stream(rc4_stream&&) noexcept = default;
rc4_stream& rc4_stream::operator=(rc4_stream&&) noexcept = default;
rc4_stream::~rc4_stream() = default;

result<rc4_stream> rc4_stream::make() { return rc4_stream(std::make_unique<state>()); }

result<void> rc4_stream::rekey(byte_view key) {
  state& s = *state_;
  s.keyed = false;
  if (key.empty() || key.size() > 256)
    return std::unexpected(crypto_error{crypto_error::kind::failed, "an RC4 key must have 1 to 256 bytes"});
  std::iota(s.permutation.begin(), s.permutation.end(), std::uint8_t{0});
  std::uint8_t j = 0;
  for (std::size_t i = 0; i < s.permutation.size(); ++i) {
    j = static_cast<std::uint8_t>(j + s.permutation[i] + key[i % key.size()]);
    std::swap(s.permutation[i], s.permutation[j]);
  }
  s.i = s.j = 0;
  s.keyed = true;
  return {};
}

result<void> rc4_stream::apply(std::span<std::uint8_t> data) {
  if (!state_->keyed) return std::unexpected(crypto_error{crypto_error::kind::failed, "RC4 has no key"});
  for (std::uint8_t& byte : data) byte ^= state_->next();
  return {};
}

result<void> rc4_stream::skip(std::size_t count) {
  if (count > 0 && !state_->keyed) return std::unexpected(crypto_error{crypto_error::kind::failed, "RC4 has no key"});
  for (; count > 0; --count) state_->next();
  return {};
}

// --- AES -------------------------------------------------------------------

struct aes_decryptor::state {
  key_ptr key;
  aes_chaining chaining;
};

aes_decryptor::aes_decryptor(std::unique_ptr<state> implementation) : state_(std::move(implementation)) {}
aes_decryptor::aes_decryptor(aes_decryptor&&) noexcept = default;
aes_decryptor& aes_decryptor::operator=(aes_decryptor&&) noexcept = default;
aes_decryptor::~aes_decryptor() = default;

result<aes_decryptor> aes_decryptor::make(aes_chaining chaining, byte_view key) {
  if (key.size() != 16 && key.size() != 24 && key.size() != 32)
    return std::unexpected(crypto_error{crypto_error::kind::failed, "an AES key must have 16, 24 or 32 bytes"});
  const std::string name = "AES-" + std::to_string(key.size() * 8) + (chaining == aes_chaining::cbc ? "-CBC" : "-ECB");
  const opened_provider& provider = aes_provider(chaining);
  if (!provider.handle)
    return std::unexpected(failure(crypto_error::kind::unavailable, name + " is unavailable", provider.status));
  BCRYPT_KEY_HANDLE handle = nullptr;
  const NTSTATUS status = BCryptGenerateSymmetricKey(provider.handle.get(), &handle, nullptr, 0, input(key),
                                                     static_cast<ULONG>(key.size()), 0);
  if (!BCRYPT_SUCCESS(status))
    return std::unexpected(failure(crypto_error::kind::failed, name + " refused the key", status));
  auto implementation = std::make_unique<state>();
  implementation->key.reset(handle);
  implementation->chaining = chaining;
  return aes_decryptor(std::move(implementation));
}

result<void> aes_decryptor::decrypt(byte_view iv, std::span<std::uint8_t> data) {
  if (data.size() % 16 != 0)
    return std::unexpected(crypto_error{crypto_error::kind::failed, "AES data must be a multiple of 16 bytes"});
  const bool cbc = state_->chaining == aes_chaining::cbc;
  if (cbc && iv.size() != 16)
    return std::unexpected(crypto_error{crypto_error::kind::failed, "an AES-CBC IV must have 16 bytes"});
  // Each call is a message of its own, under a copy of the key: wine's
  // bcrypt keeps the chaining value in the key, and a second call with the
  // same IV went on from the end of the first (wine 8.0). BCryptDecrypt
  // leaves the chaining value in the IV buffer it is given, so a copy of
  // the caller's IV carries it from one chunk to the next. No flags: no
  // padding.
  std::array<UCHAR, 16> chain{};
  if (cbc) std::copy(iv.begin(), iv.end(), chain.begin());
  BCRYPT_KEY_HANDLE duplicate = nullptr;
  if (NTSTATUS status = BCryptDuplicateKey(state_->key.get(), &duplicate, nullptr, 0, 0); !BCRYPT_SUCCESS(status))
    return std::unexpected(failure(crypto_error::kind::failed, "AES could not start", status));
  const key_ptr message_key(duplicate);
  while (!data.empty()) {
    const std::size_t chunk = std::min(data.size(), max_chunk);
    ULONG written = 0;
    const NTSTATUS status =
        BCryptDecrypt(message_key.get(), data.data(), static_cast<ULONG>(chunk), nullptr, cbc ? chain.data() : nullptr,
                      cbc ? static_cast<ULONG>(chain.size()) : 0, data.data(), static_cast<ULONG>(chunk), &written, 0);
    if (!BCRYPT_SUCCESS(status)) return std::unexpected(failure(crypto_error::kind::failed, "AES failed", status));
    if (written != chunk) return std::unexpected(crypto_error{crypto_error::kind::failed, "AES failed"});
    data = data.subspan(chunk);
  }
  return {};
}

}  // namespace crypto
