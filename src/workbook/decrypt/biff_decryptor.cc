// FILEPASS parsed, the default password verified, and the RC4 key stream
// kept in step with the Workbook stream's offsets.
#include "workbook/decrypt/biff_decryptor.h"

#include <algorithm>
#include <optional>

#include "workbook/decrypt/byte_cursor.h"
#include "workbook/decrypt/cryptoapi_header.h"
#include "workbook/decrypt/office_keys.h"

namespace {

// Unit of rekeying: stream offset 3000 lies in block 3000 / 1024 = 2, whose key stream starts at
// offset 2048.
constexpr std::uint64_t block_size = 1024;

constexpr std::uint16_t biff_bof = 0x0809;
constexpr std::uint16_t biff_eof = 0x000A;
constexpr std::uint16_t biff_boundsheet = 0x0085;

// The records whose bodies are never encrypted.
bool stays_clear(std::uint16_t type) {
  // A type not listed here counts as encrypted, so an unknown record is decrypted, not skipped.
  switch (type) {
    case biff_bof:
    case biff_filepass:
    case 0x00E1:  // INTERFACEHDR
    case 0x0194:  // USREXCL
    case 0x0195:  // FILELOCK
    case 0x0196:  // RRDINFO
    case 0x0138:  // RRDHEAD
      return true;
    default:
      return false;
  }
}

decrypt_error corrupt(std::string detail) { return decrypt_error{decrypt_error::kind::corrupt, std::move(detail)}; }

}  // namespace

struct biff_decryptor::state {
  scheme kind;
  crypto::hasher hash;       // MD5 for binary RC4, SHA-1 for CryptoAPI
  // Empty until from_filepass fills it; block_key derives each block's key from it, so it must be
  // set before the first rekey.
  crypto::bytes base;        // the intermediate key (RC4) or H0 (CryptoAPI)
  std::uint32_t key_bits;    // CryptoAPI only
  crypto::rc4_stream rc4;
  // Empty means that the key stream is at no usable place; an empty optional differs from every
  // number, so the next seek rekeys.
  std::optional<std::uint64_t> block;  // the block the key stream is keyed for
  std::uint64_t position = 0;          // the stream offset its next byte belongs to

  decrypt_result<crypto::bytes> block_key(std::uint32_t number) {
    return kind == scheme::rc4 ? office_keys::rc4_block_key(hash, base, number)
                               : office_keys::cryptoapi_block_key(hash, base, number, key_bits);
  }

  // Puts the key stream at the first byte of block `number`. The block and position are recorded
  // only once the cipher has taken the key.
  decrypt_result<void> rekey(std::uint64_t number) {
    auto key = block_key(static_cast<std::uint32_t>(number));
    if (!key) return std::unexpected(key.error());
    if (auto keyed = rc4.rekey(*key); !keyed) return std::unexpected(crypto_failure(keyed.error()));
    block = number;
    position = number * block_size;
    return {};
  }

  // Brings the key stream to `offset`, rekeying when it lies in another
  // block or behind the stream.
  decrypt_result<void> seek(std::uint64_t offset) {
    const std::uint64_t wanted = offset / block_size;
    // RC4 only runs forward, so going back within a block means starting that block again. From
    // position 1000, a seek to 1030 wants block 1: it rekeys, position becomes 1024, and 6 bytes
    // are skipped.
    if (block != wanted || offset < position) {
      if (auto keyed = rekey(wanted); !keyed) return keyed;
    }
    // The difference can't wrap: either the offset was not behind the stream, or rekey has just
    // set position to the start of the offset's own block.
    if (auto skipped = rc4.skip(static_cast<std::size_t>(offset - position)); !skipped)
      return std::unexpected(crypto_failure(skipped.error()));
    position = offset;
    return {};
  }

  // Decrypts `data`, which starts at stream offset `offset`.
  decrypt_result<void> apply(std::uint64_t offset, std::span<std::uint8_t> data) {
    while (!data.empty()) {
      if (auto sought = seek(offset); !sought) return sought;
      // Bytes left before the next key is due. For 100 bytes at offset 1000 this is 24, so the
      // loop takes 24 under block 0's key and the other 76 under block 1's.
      const std::size_t in_block = static_cast<std::size_t>(block_size - offset % block_size);
      const std::size_t chunk = std::min(data.size(), in_block);
      if (auto applied = rc4.apply(data.first(chunk)); !applied)
        return std::unexpected(crypto_failure(applied.error()));
      // Must advance by exactly what the cipher consumed. When it reaches a boundary, `block`
      // still names the old block, and the next seek sees the difference and rekeys.
      position += chunk;
      offset += chunk;
      data = data.subspan(chunk);
    }
    return {};
  }

  // Decrypts a copy of the verifier and its hash with block 0's key, one
  // key stream over both, and compares the hash with the verifier's.
  decrypt_result<bool> verifies(crypto::byte_view encrypted_verifier, crypto::byte_view encrypted_hash) {
    if (auto keyed = rekey(0); !keyed) return std::unexpected(keyed.error());
    // The cipher works in place and the views are read-only, hence the copies.
    crypto::bytes verifier(encrypted_verifier.begin(), encrypted_verifier.end());
    crypto::bytes expected(encrypted_hash.begin(), encrypted_hash.end());
    // The order matters: the hash was encrypted with the key bytes that follow the verifier's, so
    // the verifier has to go through the stream first.
    if (auto applied = rc4.apply(verifier); !applied) return std::unexpected(crypto_failure(applied.error()));
    if (auto applied = rc4.apply(expected); !applied) return std::unexpected(crypto_failure(applied.error()));
    block.reset();  // the stream has moved on: rekey before the first record
    auto actual = hash.digest({verifier});
    if (!actual) return std::unexpected(crypto_failure(actual.error()));
    // The vectors compare by length as well as content, so a stored hash of another size than the
    // digest is a mismatch, not an error.
    return *actual == expected;
  }
};

// The move members and destructor are defined here because the header only declares `state`, and
// unique_ptr needs the complete type to delete it.
biff_decryptor::biff_decryptor(std::unique_ptr<state> implementation) : state_(std::move(implementation)) {}
biff_decryptor::biff_decryptor(biff_decryptor&&) noexcept = default;
biff_decryptor& biff_decryptor::operator=(biff_decryptor&&) noexcept = default;
biff_decryptor::~biff_decryptor() = default;

// Reads through state_, which is null in a moved-from decryptor; the same holds for
// decrypt_record.
biff_decryptor::scheme biff_decryptor::kind() const { return state_->kind; }

namespace {

// Builds a state that is not yet usable: the base is empty and key_bits is 0 until from_filepass
// sets them.
decrypt_result<std::unique_ptr<biff_decryptor::state>> make_state(biff_decryptor::scheme kind) {
  auto hash = crypto::hasher::make(kind == biff_decryptor::scheme::rc4 ? crypto::hash_kind::md5
                                                                       : crypto::hash_kind::sha1);
  if (!hash) return std::unexpected(crypto_failure(hash.error()));
  auto rc4 = crypto::rc4_stream::make();
  if (!rc4) return std::unexpected(crypto_failure(rc4.error()));
  // Aggregate initialization, so the values must stay in the order of the fields of `state`.
  return std::make_unique<biff_decryptor::state>(
      biff_decryptor::state{kind, std::move(*hash), {}, 0, std::move(*rc4), std::nullopt, 0});
}

decrypt_error needs_password(const char* scheme) {
  return decrypt_error{decrypt_error::kind::needs_password,
                       std::string("FILEPASS: the workbook is encrypted (") + scheme +
                           ") with a password other than the default one"};
}

}  // namespace

// Both versions take the same path: read the fields, make a state, derive the base from the
// default password and the salt, then test the verifier. A decryptor is returned only if that test
// passes.
decrypt_result<biff_decryptor> biff_decryptor::from_filepass(std::span<const std::uint8_t> filepass_body) {
  byte_cursor in(filepass_body, "FILEPASS");
  auto type = in.u16("wEncryptionType");
  if (!type) return std::unexpected(type.error());
  if (*type == 0)
    return std::unexpected(decrypt_error{decrypt_error::kind::unsupported,
                                         "FILEPASS: XOR obfuscation is not supported"});
  if (*type != 1)
    return std::unexpected(decrypt_error{decrypt_error::kind::unsupported,
                                         "FILEPASS: unknown encryption type " + std::to_string(*type)});
  auto major = in.u16("vMajor");
  if (!major) return std::unexpected(major.error());
  auto minor = in.u16("vMinor");
  if (!minor) return std::unexpected(minor.error());

  if (*major == 1 && *minor == 1) {
    auto salt = in.bytes(16, "Salt");
    if (!salt) return std::unexpected(salt.error());
    auto verifier = in.bytes(16, "EncryptedVerifier");
    if (!verifier) return std::unexpected(verifier.error());
    auto hash = in.bytes(16, "EncryptedVerifierHash");
    if (!hash) return std::unexpected(hash.error());
    auto made = make_state(scheme::rc4);
    if (!made) return std::unexpected(made.error());
    // Refers to the object that `made` owns; moving the pointer into the decryptor at the end
    // leaves the object where it is.
    auto& state = **made;
    auto base = office_keys::rc4_intermediate(state.hash, default_password_utf16le(), *salt);
    if (!base) return std::unexpected(base.error());
    state.base = std::move(*base);
    auto verified = state.verifies(*verifier, *hash);
    // Two separate outcomes: an error means that the check could not be carried out, while false
    // means that it ran and the password did not match.
    if (!verified) return std::unexpected(verified.error());
    if (!*verified) return std::unexpected(needs_password("RC4"));
    return biff_decryptor(std::move(*made));
  }

  if (*major >= 2 && *major <= 4 && *minor == 2) {
    auto header = cryptoapi::read(in, 20);
    if (!header) return std::unexpected(header.error());
    // An algorithm id of 0 is accepted as unspecified, but the AES flag rules the header out
    // whatever the ids say.
    if ((header->alg_id != cryptoapi::alg_rc4 && header->alg_id != 0) ||
        (header->alg_id_hash != cryptoapi::alg_hash_sha1 && header->alg_id_hash != 0) ||
        (header->flags & cryptoapi::flag_aes) != 0)
      return std::unexpected(decrypt_error{decrypt_error::kind::unsupported,
                                           "FILEPASS: CryptoAPI encryption with an algorithm other than RC4 and SHA-1"});
    // A key size of 0 in the header stands for 40 bits.
    const std::uint32_t key_bits = header->key_bits == 0 ? 40 : header->key_bits;
    // Whole bytes only, from 5 to 16: 56 and 128 pass, 60 and 136 are corrupt.
    if (key_bits < 40 || key_bits > 128 || key_bits % 8 != 0)
      return std::unexpected(corrupt("FILEPASS: an RC4 key of " + std::to_string(key_bits) + " bits"));
    auto made = make_state(scheme::cryptoapi_rc4);
    if (!made) return std::unexpected(made.error());
    auto& state = **made;
    // Has to be set before verifies, which derives block 0's key with it.
    state.key_bits = key_bits;
    auto base = office_keys::cryptoapi_base(state.hash, default_password_utf16le(), header->salt);
    if (!base) return std::unexpected(base.error());
    state.base = std::move(*base);
    auto verified = state.verifies(header->encrypted_verifier, header->encrypted_verifier_hash);
    if (!verified) return std::unexpected(verified.error());
    if (!*verified) return std::unexpected(needs_password("CryptoAPI RC4"));
    return biff_decryptor(std::move(*made));
  }

  return std::unexpected(decrypt_error{decrypt_error::kind::unsupported,
                                       "FILEPASS: unknown RC4 encryption version " + std::to_string(*major) + "." +
                                           std::to_string(*minor)});
}

decrypt_result<void> biff_decryptor::decrypt_record(std::uint64_t record_offset, std::uint16_t type,
                                                    std::span<std::uint8_t> body) {
  if (stays_clear(type)) return {};
  // The key stream counts the 4 header bytes although they are clear: a record at 1020 has its
  // body at 1024, the first byte of block 1.
  std::uint64_t offset = record_offset + 4;
  if (type == biff_boundsheet) {
    // A body shorter than 4 bytes is clear throughout; the span left is empty and apply returns at
    // once.
    const std::size_t clear = std::min<std::size_t>(body.size(), 4);
    // The offset moves along with the body, so the key bytes of the clear part are passed over,
    // not reused.
    offset += clear;
    body = body.subspan(clear);
  }
  return state_->apply(offset, body);
}

decrypt_result<bool> decrypt_workbook_stream(std::span<std::uint8_t> stream) {
  std::optional<biff_decryptor> decryptor;
  for (std::size_t at = 0; at < stream.size();) {
    // Written as a subtraction because `at` is below the size here, so it can't wrap.
    if (stream.size() - at < 4) return std::unexpected(corrupt("a record header runs past the end of the stream"));
    // Little-endian: the bytes 2F 00 give 0x002F.
    const auto type = static_cast<std::uint16_t>(stream[at] | stream[at + 1] << 8);
    const std::size_t length = static_cast<std::size_t>(stream[at + 2] | stream[at + 3] << 8);
    if (stream.size() - at - 4 < length)
      return std::unexpected(corrupt("the record at offset " + std::to_string(at) + " runs past the end of the stream"));
    const auto body = stream.subspan(at + 4, length);
    // Tested first, so once a decryptor exists an EOF no longer ends the walk and the sheets'
    // substreams are decrypted too. An error leaves the records before it already decrypted.
    if (decryptor) {
      if (auto decrypted = decryptor->decrypt_record(at, type, body); !decrypted)
        return std::unexpected(decrypted.error());
    } else if (type == biff_filepass) {
      auto made = biff_decryptor::from_filepass(body);
      if (!made) return std::unexpected(made.error());
      decryptor.emplace(std::move(*made));
    } else if (type == biff_eof) {
      return false;  // the globals ended without a FILEPASS
    }
    // Headers are never encrypted, so the walk can rely on each length; an empty record still
    // advances by 4.
    at += 4 + length;
  }
  // False here too if the stream is empty or ends with neither an EOF nor a FILEPASS.
  return decryptor.has_value();
}
