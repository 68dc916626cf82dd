// The primitives of crypto_primitives.h on OpenSSL 3's libcrypto. Every
// algorithm is fetched from a library context of our own, never from the
// process default one, so that nothing another part of the process loads
// or configures changes what we get; RC4 comes from the legacy provider,
// loaded into that context alone.
#include "workbook/decrypt/crypto_primitives.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/provider.h>

#include <algorithm>
#include <array>
#include <climits>

namespace crypto {
namespace {

// Each OpenSSL handle is owned by a unique_ptr with the matching free function as its deleter, so
// an early return releases whatever was acquired before it. A unique_ptr does not call its deleter
// for null, so a fetch or load that failed needs no cleanup of its own.
struct lib_ctx_deleter {
  void operator()(OSSL_LIB_CTX* context) const { OSSL_LIB_CTX_free(context); }
};
struct provider_deleter {
  void operator()(OSSL_PROVIDER* provider) const { OSSL_PROVIDER_unload(provider); }
};
struct md_deleter {
  void operator()(EVP_MD* md) const { EVP_MD_free(md); }
};
struct md_ctx_deleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct cipher_deleter {
  void operator()(EVP_CIPHER* cipher) const { EVP_CIPHER_free(cipher); }
};
struct cipher_ctx_deleter {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
struct mac_deleter {
  void operator()(EVP_MAC* mac) const { EVP_MAC_free(mac); }
};
struct mac_ctx_deleter {
  void operator()(EVP_MAC_CTX* context) const { EVP_MAC_CTX_free(context); }
};

using lib_ctx_ptr = std::unique_ptr<OSSL_LIB_CTX, lib_ctx_deleter>;
using provider_ptr = std::unique_ptr<OSSL_PROVIDER, provider_deleter>;
using md_ptr = std::unique_ptr<EVP_MD, md_deleter>;
using md_ctx_ptr = std::unique_ptr<EVP_MD_CTX, md_ctx_deleter>;
using cipher_ptr = std::unique_ptr<EVP_CIPHER, cipher_deleter>;
using cipher_ctx_ptr = std::unique_ptr<EVP_CIPHER_CTX, cipher_ctx_deleter>;
using mac_ptr = std::unique_ptr<EVP_MAC, mac_deleter>;
using mac_ctx_ptr = std::unique_ptr<EVP_MAC_CTX, mac_ctx_deleter>;

// The first reason on OpenSSL's error queue of this thread, which is then
// emptied so that a later failure is not blamed on this one.
std::string drain_openssl_errors() {
  std::string reason;
  for (unsigned long code = ERR_get_error(); code != 0; code = ERR_get_error()) {
    // ERR_get_error removes the entry it returns, so the loop runs on after the first text is
    // kept; stopping here would leave later entries on the queue.
    if (!reason.empty()) continue;
    std::array<char, 256> text{};
    ERR_error_string_n(code, text.data(), text.size());
    reason = text.data();
  }
  return reason;
}

// Call this straight after the OpenSSL call that failed, because the reason comes from this
// thread's error queue. A detail of "HMAC failed" with a reason r becomes "HMAC failed (r)".
// Checks that fail before OpenSSL is involved build a crypto_error directly instead.
crypto_error failure(crypto_error::kind what, std::string detail) {
  const std::string reason = drain_openssl_errors();
  if (!reason.empty()) detail += " (" + reason + ")";
  return crypto_error{what, std::move(detail)};
}

// Our library context with the default provider and, where it can be had,
// the legacy one. Members are freed in reverse order: providers first.
class library {
 public:
  library() : context_(OSSL_LIB_CTX_new()) {
    // A constructor has no result to return, so a failure just leaves members null, and context()
    // and has_legacy() report it later.
    if (!context_) return;
    // Loading any provider explicitly turns off OpenSSL's automatic fallback to the default one,
    // so the default has to be loaded by name beside the legacy one.
    base_.reset(OSSL_PROVIDER_load(context_.get(), "default"));
    legacy_.reset(OSSL_PROVIDER_load(context_.get(), "legacy"));
    drain_openssl_errors();  // a missing legacy provider is reported when RC4 is asked for
  }
  // Withheld when the default provider is missing, so callers have a single null check for both
  // kinds of failure.
  OSSL_LIB_CTX* context() const { return base_ ? context_.get() : nullptr; }
  bool has_legacy() const { return legacy_ != nullptr; }

 private:
  // Must stay declared before the providers, which belong to this context and have to be unloaded
  // while it still exists.
  lib_ctx_ptr context_;
  provider_ptr base_;
  provider_ptr legacy_;
};

// Built on the first call, and the language makes that initialization thread-safe. The outcome is
// kept for the life of the process: a provider that failed to load is not tried again.
const library& our_library() {
  static const library instance;
  return instance;
}

// The pointer is borrowed from the static library object, so callers must not free it.
result<OSSL_LIB_CTX*> context_or_error() {
  if (OSSL_LIB_CTX* context = our_library().context()) return context;
  return std::unexpected(
      failure(crypto_error::kind::unavailable, "OpenSSL's default provider could not be loaded"));
}

// The same names serve EVP_MD_fetch and the digest parameter of HMAC. The switch has no default
// case, so a compiler that warns about unhandled enumerators will point here when hash_kind grows.
const char* openssl_name(hash_kind kind) {
  switch (kind) {
    case hash_kind::md5: return "MD5";
    case hash_kind::sha1: return "SHA1";
    case hash_kind::sha512: return "SHA512";
  }
  return "";
}

// OpenSSL's calls take int lengths.
constexpr std::size_t max_chunk = INT_MAX / 2;

}  // namespace

// --- hasher ----------------------------------------------------------------

struct hasher::state {
  // The fetched digest is kept beside the context so that each digest() call can start again
  // without another fetch.
  md_ptr md;
  md_ctx_ptr context;
};

hasher::hasher(hash_kind kind, std::unique_ptr<state> implementation)
    : kind_(kind), state_(std::move(implementation)) {}
// The moves and the destructor are defined here because destroying the state needs its complete
// type, which only this file has. A moved-from hasher holds no state, and digest() dereferences it
// without a check, so it must be assigned to before it is used again.
hasher::hasher(hasher&&) noexcept = default;
hasher& hasher::operator=(hasher&&) noexcept = default;
hasher::~hasher() = default;

result<hasher> hasher::make(hash_kind kind) {
  auto context = context_or_error();
  if (!context) return std::unexpected(context.error());
  auto implementation = std::make_unique<state>();
  implementation->md.reset(EVP_MD_fetch(*context, openssl_name(kind), nullptr));
  if (!implementation->md)
    return std::unexpected(failure(crypto_error::kind::unavailable,
                                   std::string("the digest ") + openssl_name(kind) + " is unavailable"));
  implementation->context.reset(EVP_MD_CTX_new());
  if (!implementation->context) return std::unexpected(failure(crypto_error::kind::failed, "out of memory"));
  return hasher(kind, std::move(implementation));
}

// The parts are hashed as one message, with no separator or length between them: "a", "" and "bc"
// give the digest of "abc". The context is shared by all calls on this object, so two threads must
// not call it at once.
result<bytes> hasher::digest(std::initializer_list<byte_view> parts) {
  EVP_MD_CTX* context = state_->context.get();
  // Initializing on every call discards whatever an earlier call left in the context, even one
  // that failed halfway.
  if (EVP_DigestInit_ex2(context, state_->md.get(), nullptr) != 1)
    return std::unexpected(failure(crypto_error::kind::failed, "the digest could not start"));
  for (byte_view part : parts) {
    if (EVP_DigestUpdate(context, part.data(), part.size()) != 1)
      return std::unexpected(failure(crypto_error::kind::failed, "the digest failed"));
  }
  // EVP_DigestFinal_ex is given no buffer size, so the buffer must already have the digest's full
  // length, such as 20 bytes for SHA1.
  bytes out(static_cast<std::size_t>(EVP_MD_get_size(state_->md.get())));
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context, out.data(), &length) != 1 || length != out.size())
    return std::unexpected(failure(crypto_error::kind::failed, "the digest could not finish"));
  return out;
}

// --- HMAC ------------------------------------------------------------------

result<bytes> hmac(hash_kind kind, byte_view key, byte_view data) {
  auto context = context_or_error();
  if (!context) return std::unexpected(context.error());
  mac_ptr mac(EVP_MAC_fetch(*context, "HMAC", nullptr));
  if (!mac) return std::unexpected(failure(crypto_error::kind::unavailable, "HMAC is unavailable"));
  mac_ctx_ptr mac_context(EVP_MAC_CTX_new(mac.get()));
  if (!mac_context) return std::unexpected(failure(crypto_error::kind::failed, "out of memory"));
  // Not const because the parameter constructor takes a char pointer. The parameter array points
  // into this string, so it must outlive EVP_MAC_init. The length 0 given below makes OpenSSL
  // measure the string itself.
  std::string digest_name = openssl_name(kind);
  const OSSL_PARAM parameters[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest_name.data(), 0),
      OSSL_PARAM_construct_end(),
  };
  if (EVP_MAC_init(mac_context.get(), key.data(), key.size(), parameters) != 1)
    return std::unexpected(failure(crypto_error::kind::failed, "HMAC could not start"));
  if (EVP_MAC_update(mac_context.get(), data.data(), data.size()) != 1)
    return std::unexpected(failure(crypto_error::kind::failed, "HMAC failed"));
  // The size comes from digest_size rather than from OpenSSL, so the length check after
  // EVP_MAC_final also catches a disagreement between the two.
  bytes out(digest_size(kind));
  std::size_t length = 0;
  if (EVP_MAC_final(mac_context.get(), out.data(), &length, out.size()) != 1 || length != out.size())
    return std::unexpected(failure(crypto_error::kind::failed, "HMAC could not finish"));
  return out;
}

// --- RC4 -------------------------------------------------------------------

struct rc4_stream::state {
  cipher_ptr cipher;
  cipher_ctx_ptr context;
  // True only after a successful rekey(); apply() refuses to run without it.
  bool keyed = false;
};

rc4_stream::rc4_stream(std::unique_ptr<state> implementation) : state_(std::move(implementation)) {}
rc4_stream::rc4_stream(rc4_stream&&) noexcept = default;
rc4_stream& rc4_stream::operator=(rc4_stream&&) noexcept = default;
rc4_stream::~rc4_stream() = default;

// The stream comes back without a key, so rekey() has to succeed before apply() can.
result<rc4_stream> rc4_stream::make() {
  auto context = context_or_error();
  if (!context) return std::unexpected(context.error());
  // Built without failure() because the library constructor has already emptied the error queue.
  if (!our_library().has_legacy())
    return std::unexpected(crypto_error{crypto_error::kind::unavailable,
                                        "RC4 is unavailable: OpenSSL's legacy provider could not be loaded"});
  auto implementation = std::make_unique<state>();
  implementation->cipher.reset(EVP_CIPHER_fetch(*context, "RC4", nullptr));
  if (!implementation->cipher)
    return std::unexpected(failure(crypto_error::kind::unavailable, "RC4 is unavailable"));
  implementation->context.reset(EVP_CIPHER_CTX_new());
  if (!implementation->context) return std::unexpected(failure(crypto_error::kind::failed, "out of memory"));
  return rc4_stream(std::move(implementation));
}

// Starts the key stream again at its first byte, even when the key is the same as before.
result<void> rc4_stream::rekey(byte_view key) {
  EVP_CIPHER_CTX* context = state_->context.get();
  // Cleared before anything can fail, so a refused key leaves the stream unusable instead of
  // running on with the old one.
  state_->keyed = false;
  if (key.empty() || key.size() > 256)
    return std::unexpected(crypto_error{crypto_error::kind::failed, "an RC4 key must have 1 to 256 bytes"});
  // The key length must be set between choosing the cipher and giving the key.
  if (EVP_DecryptInit_ex2(context, state_->cipher.get(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_set_key_length(context, static_cast<int>(key.size())) != 1 ||
      EVP_DecryptInit_ex2(context, nullptr, key.data(), nullptr, nullptr) != 1)
    return std::unexpected(failure(crypto_error::kind::failed, "RC4 refused the key"));
  state_->keyed = true;
  return {};
}

// Works in place and continues where the last call stopped: two calls of 8 bytes equal one of 16.
// RC4 only XORs its key stream into the data, so the same call encrypts and decrypts. If a later
// chunk fails, the earlier ones have already been changed.
result<void> rc4_stream::apply(std::span<std::uint8_t> data) {
  if (!state_->keyed) return std::unexpected(crypto_error{crypto_error::kind::failed, "RC4 has no key"});
  while (!data.empty()) {
    // With a 32-bit int a chunk is at most 1073741823 bytes, so 1500000000 bytes go as 1073741823
    // and then 426258177.
    const std::size_t chunk = std::min(data.size(), max_chunk);
    int written = 0;
    if (EVP_DecryptUpdate(state_->context.get(), data.data(), &written, data.data(), static_cast<int>(chunk)) != 1 ||
        static_cast<std::size_t>(written) != chunk)
      return std::unexpected(failure(crypto_error::kind::failed, "RC4 failed"));
    data = data.subspan(chunk);
  }
  return {};
}

// RC4 cannot seek, so the key stream is used up on a scratch buffer whose contents do not matter.
// A count of 2500 runs as 1024, 1024 and 452.
result<void> rc4_stream::skip(std::size_t count) {
  std::array<std::uint8_t, 1024> scratch{};
  while (count > 0) {
    const std::size_t chunk = std::min(count, scratch.size());
    if (auto applied = apply(std::span(scratch).first(chunk)); !applied) return applied;
    count -= chunk;
  }
  return {};
}

// --- AES -------------------------------------------------------------------

struct aes_decryptor::state {
  cipher_ptr cipher;
  cipher_ctx_ptr context;
  // Kept because decrypt() must know whether an IV is needed.
  aes_chaining chaining;
};

aes_decryptor::aes_decryptor(std::unique_ptr<state> implementation) : state_(std::move(implementation)) {}
aes_decryptor::aes_decryptor(aes_decryptor&&) noexcept = default;
aes_decryptor& aes_decryptor::operator=(aes_decryptor&&) noexcept = default;
aes_decryptor::~aes_decryptor() = default;

result<aes_decryptor> aes_decryptor::make(aes_chaining chaining, byte_view key) {
  if (key.size() != 16 && key.size() != 24 && key.size() != 32)
    return std::unexpected(crypto_error{crypto_error::kind::failed, "an AES key must have 16, 24 or 32 bytes"});
  auto context = context_or_error();
  if (!context) return std::unexpected(context.error());
  // The key length picks the cipher: 16 bytes with cbc chaining give "AES-128-CBC".
  const std::string name = "AES-" + std::to_string(key.size() * 8) + (chaining == aes_chaining::cbc ? "-CBC" : "-ECB");
  auto implementation = std::make_unique<state>();
  implementation->chaining = chaining;
  implementation->cipher.reset(EVP_CIPHER_fetch(*context, name.c_str(), nullptr));
  if (!implementation->cipher) return std::unexpected(failure(crypto_error::kind::unavailable, name + " is unavailable"));
  implementation->context.reset(EVP_CIPHER_CTX_new());
  if (!implementation->context) return std::unexpected(failure(crypto_error::kind::failed, "out of memory"));
  // Only the key is set here; the IV arrives with each decrypt() call.
  if (EVP_DecryptInit_ex2(implementation->context.get(), implementation->cipher.get(), key.data(), nullptr,
                          nullptr) != 1)
    return std::unexpected(failure(crypto_error::kind::failed, name + " refused the key"));
  return aes_decryptor(std::move(implementation));
}

// Decrypts in place, and each call is a message of its own: CBC chaining does not carry over from
// the previous call. For ECB the IV is ignored. Empty data passes the length check and succeeds.
result<void> aes_decryptor::decrypt(byte_view iv, std::span<std::uint8_t> data) {
  if (data.size() % 16 != 0)
    return std::unexpected(crypto_error{crypto_error::kind::failed, "AES data must be a multiple of 16 bytes"});
  const bool cbc = state_->chaining == aes_chaining::cbc;
  // OpenSSL gets the IV as a bare pointer without a length, so its size has to be checked here.
  if (cbc && iv.size() != 16)
    return std::unexpected(crypto_error{crypto_error::kind::failed, "an AES-CBC IV must have 16 bytes"});
  EVP_CIPHER_CTX* context = state_->context.get();
  // Starting again with no cipher and no key keeps the key schedule and
  // takes the new IV.
  if (EVP_DecryptInit_ex2(context, nullptr, nullptr, cbc ? iv.data() : nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_set_padding(context, 0) != 1)
    return std::unexpected(failure(crypto_error::kind::failed, "AES could not start"));
  while (!data.empty()) {
    // Chunks are whole blocks: 1073741823 leaves a remainder of 15, so the limit is 1073741808.
    // With a partial block, or with padding left on, OpenSSL would hold bytes back and written
    // would differ from chunk.
    const std::size_t chunk = std::min(data.size(), max_chunk - max_chunk % 16);
    int written = 0;
    if (EVP_DecryptUpdate(context, data.data(), &written, data.data(), static_cast<int>(chunk)) != 1 ||
        static_cast<std::size_t>(written) != chunk)
      return std::unexpected(failure(crypto_error::kind::failed, "AES failed"));
    data = data.subspan(chunk);
  }
  // With padding off and only whole blocks fed in, the final call has nothing left to write, so
  // any output counts as an error.
  std::array<std::uint8_t, 32> tail{};
  int written = 0;
  if (EVP_DecryptFinal_ex(context, tail.data(), &written) != 1 || written != 0)
    return std::unexpected(failure(crypto_error::kind::failed, "AES could not finish"));
  return {};
}

}  // namespace crypto
