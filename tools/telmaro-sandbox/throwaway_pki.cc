// Key and certificate generation with the OpenSSL 3 API. Nothing is read
// from or written to disk here; main.cc writes ca.pem.
#include "telmaro-sandbox/throwaway_pki.h"

#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <initializer_list>
#include <utility>

namespace {

// Builds a throwaway CA and a server certificate below it, each with a new P-256 key, and the PEM
// texts clients need. make_server_identity describes each certificate as a cert_request, and
// make_cert fills, extends and signs it; the requested kind changes the server certificate's name,
// issuer or dates. Every step returns std::expected, so the first failure ends the work with its
// message while the owners free what was already made.
constexpr long day = 24 * 60 * 60;

struct validity {
  long not_before;  // seconds from now
  long not_after;
};

// Borrows everything: the keys and issuer must outlive the make_cert call. The initializer_list
// only points at a temporary array, so a request should be built in the call itself, not stored.
struct cert_request {
  EVP_PKEY* key;           // the subject's key
  const char* common_name;
  X509* issuer;            // nullptr: self-signed
  EVP_PKEY* issuer_key;
  validity valid;
  std::initializer_list<std::pair<int, const char*>> extensions;
};

// wine's certificate-chain check, which the Windows build's tests run
// under, refuses an ECDSA signature whose r or s has fewer than the curve's
// 32 bytes (about one signature in 128); Windows and OpenSSL take them.
// Signing again until both are whole gives certificates every client here
// verifies.
bool both_halves_whole(const X509* cert) {
  const ASN1_BIT_STRING* signature = nullptr;
  X509_get0_signature(&signature, nullptr, cert);
  if (signature == nullptr) return false;
  // d2i_ECDSA_SIG moves the pointer it is given, so it gets this local copy; the bytes stay the
  // certificate's.
  const unsigned char* der = signature->data;
  const ecdsa_sig_ptr parsed(d2i_ECDSA_SIG(nullptr, &der, signature->length));
  // BN_num_bytes leaves out leading zero bytes, so a number below 2^248 counts as 31 bytes or
  // fewer. That happens to each half about once in 256.
  return parsed && BN_num_bytes(ECDSA_SIG_get0_r(parsed.get())) == 32 &&
         BN_num_bytes(ECDSA_SIG_get0_s(parsed.get())) == 32;
}

std::expected<x509_ptr, std::string> make_cert(const cert_request& request) {
  x509_ptr cert(X509_new());
  if (!cert) return std::unexpected("X509_new failed");
  unsigned char serial_bytes[4];
  if (RAND_bytes(serial_bytes, sizeof serial_bytes) != 1) return std::unexpected("RAND_bytes failed");
  // The mask clears the top bit, so the shift cannot reach the sign of an int. The value is 0 to
  // 2^31 - 1, and the 1 added below keeps the serial number above zero.
  const long serial = ((serial_bytes[0] & 0x7F) << 24) | (serial_bytes[1] << 16) | (serial_bytes[2] << 8) |
                      serial_bytes[3];
  X509_NAME* subject = X509_get_subject_name(cert.get());
  // The order matters for a self-signed certificate: its issuer name is copied from its own
  // subject, so the common name must be in place first. The && chain stops at the first call that
  // fails.
  const bool ok =
      X509_set_version(cert.get(), X509_VERSION_3) == 1 &&
      ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial + 1) == 1 &&
      X509_gmtime_adj(X509_getm_notBefore(cert.get()), request.valid.not_before) != nullptr &&
      X509_gmtime_adj(X509_getm_notAfter(cert.get()), request.valid.not_after) != nullptr &&
      X509_set_pubkey(cert.get(), request.key) == 1 &&
      X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                                 reinterpret_cast<const unsigned char*>(request.common_name), -1, -1, 0) == 1 &&
      X509_set_issuer_name(cert.get(), request.issuer ? X509_get_subject_name(request.issuer) : subject) == 1;
  if (!ok) return std::unexpected("filling the certificate failed");

  X509V3_CTX context;
  // "hash" and "keyid" are worked out from the certificates in this context, so the public key
  // must already be set. A self-signed certificate stands as its own issuer.
  X509V3_set_ctx(&context, request.issuer ? request.issuer : cert.get(), cert.get(), nullptr, nullptr, 0);
  for (const auto& [nid, value] : request.extensions) {
    x509_extension_ptr ext(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    // X509_add_ext stores a copy, so ext still frees its own object. Extensions go in before
    // signing because the signature covers them.
    if (!ext || X509_add_ext(cert.get(), ext.get(), -1) != 1)
      return std::unexpected(std::string("certificate extension ") + OBJ_nid2sn(nid) + " failed");
  }
  // ECDSA uses a fresh random number for each signature, so signing the same content again gives
  // new r and s. At about one miss in 128, a second try is rarely needed; the limit keeps a
  // lasting failure from looping forever.
  for (int tries = 0; tries < 64; ++tries) {
    if (X509_sign(cert.get(), request.issuer_key, EVP_sha256()) == 0) return std::unexpected("X509_sign failed");
    if (both_halves_whole(cert.get())) return cert;
  }
  return std::unexpected("no signature with whole r and s in 64 tries");
}

// The data belongs to the BIO, so it is copied out before the caller's bio_ptr frees it.
std::expected<std::string, std::string> mem_text(BIO* bio) {
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio, &data);
  if (length <= 0 || data == nullptr) return std::unexpected("empty PEM");
  return std::string(data, static_cast<std::size_t>(length));
}

std::expected<std::string, std::string> pem_of(X509* cert) {
  bio_ptr bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1) return std::unexpected("PEM_write_bio_X509 failed");
  return mem_text(bio.get());
}

// Writes the public half only; the private key does not enter the text.
std::expected<std::string, std::string> public_pem_of(EVP_PKEY* key) {
  bio_ptr bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_PUBKEY(bio.get(), key) != 1) return std::unexpected("PEM_write_bio_PUBKEY failed");
  return mem_text(bio.get());
}

}  // namespace

std::expected<server_identity, std::string> make_server_identity(cert_kind kind) {
  evp_pkey_ptr ca_key(EVP_EC_gen("P-256"));
  evp_pkey_ptr leaf_key(EVP_EC_gen("P-256"));
  if (!ca_key || !leaf_key) return std::unexpected("EVP_EC_gen failed");

  // With no issuer, make_cert uses the subject as issuer, and the CA's own key signs. The dates
  // run from a day ago to seven days ahead.
  auto ca = make_cert({ca_key.get(), "telmaro sandbox throwaway CA", nullptr, ca_key.get(), {-day, 7 * day},
                       {{NID_basic_constraints, "critical,CA:TRUE"},
                        {NID_key_usage, "critical,keyCertSign,cRLSign"},
                        {NID_subject_key_identifier, "hash"}}});
  if (!ca) return std::unexpected(ca.error());

  const bool self_signed = kind == cert_kind::self_signed;
  const bool other_host = kind == cert_kind::wrong_host;
  // An expired certificate was valid from two days ago until one day ago. The others start a day
  // back, so a clock running slightly behind still accepts them.
  const validity valid = kind == cert_kind::expired ? validity{-2 * day, -day} : validity{-day, 7 * day};
  // For a self-signed leaf the issuer and the signing key must change together, or the signature
  // would not match the named issuer. For another host both the common name and the alternative
  // name change, since clients check the latter. The other properties stay good, so each kind
  // fails for its own reason.
  auto leaf = make_cert({leaf_key.get(), other_host ? "other.invalid" : "localhost",
                         self_signed ? nullptr : ca->get(), self_signed ? leaf_key.get() : ca_key.get(), valid,
                         {{NID_basic_constraints, "critical,CA:FALSE"},
                          {NID_key_usage, "critical,digitalSignature"},
                          {NID_ext_key_usage, "serverAuth"},
                          {NID_subject_key_identifier, "hash"},
                          {NID_authority_key_identifier, "keyid"},
                          {NID_subject_alt_name, other_host ? "DNS:other.invalid" : "IP:127.0.0.1,DNS:localhost"}}});
  if (!leaf) return std::unexpected(leaf.error());

  auto pem = pem_of(ca->get());
  if (!pem) return std::unexpected(pem.error());
  auto key_pem = public_pem_of(leaf_key.get());
  if (!key_pem) return std::unexpected(key_pem.error());
  // Both PEM texts are made before the handles are moved out. The CA's private key is left behind
  // and freed on return, so nothing more can be signed with it.
  return server_identity{std::move(*ca), std::move(leaf_key), std::move(*leaf), std::move(*pem), std::move(*key_pem)};
}
