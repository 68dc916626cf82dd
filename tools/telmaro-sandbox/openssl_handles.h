// Owners for the OpenSSL objects the sandbox makes at start-up.
#pragma once

#include <openssl/bio.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

// Stateless deleters that hand each object to its own OpenSSL free function; the aliases below
// bind them to std::unique_ptr, so early returns need no cleanup. Wrap only pointers the holder
// owns: a borrowed one would be freed twice.
struct evp_pkey_deleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct x509_deleter {
  void operator()(X509* cert) const { X509_free(cert); }
};
struct x509_extension_deleter {
  void operator()(X509_EXTENSION* ext) const { X509_EXTENSION_free(ext); }
};
// BIO_free releases a single BIO, not the rest of a chain.
struct bio_deleter {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct ecdsa_sig_deleter {
  void operator()(ECDSA_SIG* signature) const { ECDSA_SIG_free(signature); }
};

using evp_pkey_ptr = std::unique_ptr<EVP_PKEY, evp_pkey_deleter>;
using x509_ptr = std::unique_ptr<X509, x509_deleter>;
using x509_extension_ptr = std::unique_ptr<X509_EXTENSION, x509_extension_deleter>;
using bio_ptr = std::unique_ptr<BIO, bio_deleter>;
using ecdsa_sig_ptr = std::unique_ptr<ECDSA_SIG, ecdsa_sig_deleter>;
