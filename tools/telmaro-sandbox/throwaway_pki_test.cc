// The sandbox's certificates: signed by whom they say, and with signatures
// that every client the tests use verifies (wine's chain check included).
#include "telmaro-sandbox/throwaway_pki.h"

#include <gtest/gtest.h>

#include <openssl/ecdsa.h>

namespace {

// The byte lengths of a certificate's ECDSA r and s, or {0, 0}.
std::pair<int, int> signature_halves(const X509* cert) {
  const ASN1_BIT_STRING* signature = nullptr;
  X509_get0_signature(&signature, nullptr, cert);
  const unsigned char* der = signature->data;
  const ecdsa_sig_ptr parsed(d2i_ECDSA_SIG(nullptr, &der, signature->length));
  if (!parsed) return {0, 0};
  return {BN_num_bytes(ECDSA_SIG_get0_r(parsed.get())), BN_num_bytes(ECDSA_SIG_get0_s(parsed.get()))};
}

TEST(throwaway_pki, every_signature_has_whole_halves_and_the_right_signer) {
  // One signature in about 128 comes out short when nothing is done about
  // it: 300 identities (600 signatures) show that almost surely.
  for (int round = 0; round < 300; ++round) {
    const cert_kind kind = round % 3 == 0 ? cert_kind::self_signed : cert_kind::good;
    auto identity = make_server_identity(kind);
    ASSERT_TRUE(identity) << identity.error();
    EXPECT_EQ(signature_halves(identity->ca.get()), std::make_pair(32, 32)) << "the CA, round " << round;
    EXPECT_EQ(signature_halves(identity->leaf.get()), std::make_pair(32, 32)) << "the leaf, round " << round;
    EXPECT_EQ(X509_verify(identity->ca.get(), X509_get0_pubkey(identity->ca.get())), 1);
    X509* const signer = kind == cert_kind::self_signed ? identity->leaf.get() : identity->ca.get();
    EXPECT_EQ(X509_verify(identity->leaf.get(), X509_get0_pubkey(signer)), 1) << "round " << round;
  }
}

}  // namespace
