// The primitives against published test vectors, so that any
// implementation behind crypto_primitives.h can be checked the same way.
#include "workbook/decrypt/crypto_primitives.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// Takes two digits per byte, so "0102030405" gives five bytes. An empty string gives no bytes, a
// last unpaired digit is dropped, and std::stoi throws if a pair does not start with a hex digit.
crypto::bytes from_hex(std::string_view hex) {
  crypto::bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

// Writes the high half of each byte first and in lower case, so the expected strings in the tests
// must be lower case too.
std::string to_hex(crypto::byte_view bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// The view borrows the characters, so the string must outlive it; the literals passed in these
// tests do. The terminating zero is not included.
crypto::byte_view text(std::string_view s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

TEST(crypto_primitives, digests_match_published_vectors_over_split_input) {
  struct row {
    crypto::hash_kind kind;
    const char* digest_of_abc;
  };
  const row rows[] = {
      {crypto::hash_kind::md5, "900150983cd24fb0d6963f7d28e17f72"},
      {crypto::hash_kind::sha1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {crypto::hash_kind::sha512,
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
  };
  for (const row& r : rows) {
    auto hash = crypto::hasher::make(r.kind);
    ASSERT_TRUE(hash) << hash.error().detail;
    for (int twice = 0; twice < 2; ++twice) {  // each digest starts afresh
      // The parts add up to "abc", and the empty one checks that a part of no length changes
      // nothing.
      auto digest = hash->digest({text("a"), text(""), text("bc")});
      ASSERT_TRUE(digest);
      EXPECT_EQ(to_hex(*digest), r.digest_of_abc);
      // Ties digest_size to the length actually produced.
      EXPECT_EQ(digest->size(), crypto::digest_size(r.kind));
    }
  }
}

TEST(crypto_primitives, hmac_matches_rfc_4231_and_2202) {
  // Twenty bytes of 0x0b with "Hi There" are the first test case of both RFCs, so one key serves
  // both digests.
  const crypto::bytes key(20, 0x0b);
  auto sha512 = crypto::hmac(crypto::hash_kind::sha512, key, text("Hi There"));
  ASSERT_TRUE(sha512) << sha512.error().detail;
  EXPECT_EQ(to_hex(*sha512),
            "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cdedaa833b7d6b8a702038b274eaea3f4e4be9d914eeb61f1702e696c203a126854");
  auto sha1 = crypto::hmac(crypto::hash_kind::sha1, key, text("Hi There"));
  ASSERT_TRUE(sha1);
  EXPECT_EQ(to_hex(*sha1), "b617318655057264e28bc0b6fb378c8ef146be00");
}

TEST(crypto_primitives, rc4_rekeys_and_skips) {
  // RFC 6229, key 0x0102030405 (40 bits): key stream bytes 0-15 and 16-31.
  auto rc4 = crypto::rc4_stream::make();
  ASSERT_TRUE(rc4) << rc4.error().detail;
  const crypto::bytes key = from_hex("0102030405");
  ASSERT_TRUE(rc4->rekey(key));
  // RC4 XORs its key stream into the data, so a buffer of zeros comes out as the key stream
  // itself.
  crypto::bytes first(16, 0);
  ASSERT_TRUE(rc4->apply(first));
  EXPECT_EQ(to_hex(first), "b2396305f03dc027ccc3524a0a1118a8");
  // Without this the stream would already stand at byte 16, and the skip would move it on to byte
  // 32.
  ASSERT_TRUE(rc4->rekey(key));
  ASSERT_TRUE(rc4->skip(16));
  crypto::bytes second(16, 0);
  ASSERT_TRUE(rc4->apply(second));
  EXPECT_EQ(to_hex(second), "6982944f18fc82d589c403a47a0d0919");
  // The stream still holds a working key here, so this also checks that a refused key takes the
  // old one away.
  EXPECT_FALSE(rc4->rekey({}));
  EXPECT_FALSE(rc4->apply(second));  // no key after a refused one
}

TEST(crypto_primitives, aes_decrypts_fips_197_and_sp_800_38a_vectors) {
  struct row {
    crypto::aes_chaining chaining;
    const char* key;
    // Empty in the ECB rows, where decrypt() ignores it.
    const char* iv;
    const char* cipher;
    const char* plain;
  };
  // The ECB rows cover the three key lengths. The CBC row has two blocks, so its second one comes
  // out right only if it is chained to the first block of ciphertext.
  const row rows[] = {
      {crypto::aes_chaining::ecb, "000102030405060708090a0b0c0d0e0f", "", "69c4e0d86a7b0430d8cdb78070b4c55a",
       "00112233445566778899aabbccddeeff"},
      {crypto::aes_chaining::ecb, "000102030405060708090a0b0c0d0e0f1011121314151617", "",
       "dda97ca4864cdfe06eaf70a0ec0d7191", "00112233445566778899aabbccddeeff"},
      {crypto::aes_chaining::ecb, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "",
       "8ea2b7ca516745bfeafc49904b496089", "00112233445566778899aabbccddeeff"},
      {crypto::aes_chaining::cbc, "2b7e151628aed2a6abf7158809cf4f3c", "000102030405060708090a0b0c0d0e0f",
       "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2",
       "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"},
  };
  for (const row& r : rows) {
    // Names the row by its key when a check inside the loop fails.
    SCOPED_TRACE(r.key);
    auto aes = crypto::aes_decryptor::make(r.chaining, from_hex(r.key));
    ASSERT_TRUE(aes) << aes.error().detail;
    for (int twice = 0; twice < 2; ++twice) {  // the key is kept, the chaining starts again
      // Rebuilt on each round because decrypt() overwrites its input.
      crypto::bytes data = from_hex(r.cipher);
      ASSERT_TRUE(aes->decrypt(from_hex(r.iv), data));
      EXPECT_EQ(to_hex(data), r.plain);
    }
  }
  // Two bytes are not an AES key length, so make() itself refuses.
  EXPECT_FALSE(crypto::aes_decryptor::make(crypto::aes_chaining::ecb, from_hex("0001")));
  auto aes = crypto::aes_decryptor::make(crypto::aes_chaining::cbc, from_hex("2b7e151628aed2a6abf7158809cf4f3c"));
  ASSERT_TRUE(aes);
  // The IV is right here, so only the length of 15, not a multiple of 16, can cause the refusal.
  crypto::bytes odd(15, 0);
  EXPECT_FALSE(aes->decrypt(crypto::bytes(16, 0), odd));
  // Now the data is one whole block and the IV of 8 bytes is what must be refused.
  crypto::bytes block(16, 0);
  EXPECT_FALSE(aes->decrypt(crypto::bytes(8, 0), block));
}

}  // namespace
