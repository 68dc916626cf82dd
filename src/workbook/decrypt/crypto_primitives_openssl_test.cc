// What only the OpenSSL build of the primitives can fail with: RC4 lives
// in OpenSSL's legacy provider, which a machine may lack.
#include "workbook/decrypt/crypto_primitives.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// OpenSSL finds its legacy provider in its modules directory, which
// OPENSSL_MODULES overrides. A death test of the "threadsafe" style runs
// in a fresh process, before our library context was ever made.
TEST(crypto_primitives_death, rc4_without_the_legacy_provider_is_a_clear_error) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("OPENSSL_MODULES", "/nonexistent-o2t-modules", 1);
        auto rc4 = crypto::rc4_stream::make();
        const bool clear = !rc4 && rc4.error().what == crypto::crypto_error::kind::unavailable &&
                           rc4.error().detail == "RC4 is unavailable: OpenSSL's legacy provider could not be loaded";
        auto md5 = crypto::hasher::make(crypto::hash_kind::md5);  // the default provider is built in
        std::exit(clear && md5 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
