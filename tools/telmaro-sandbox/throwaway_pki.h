// The sandbox's throwaway certificate authority and server certificate,
// made in memory at start-up with EC P-256 keys and forgotten at exit.
// Which kind of server certificate to make is the caller's choice; putting
// it into a TLS context is tls_setup.h's.
#pragma once

#include <expected>
#include <string>

#include "telmaro-sandbox/openssl_handles.h"

enum class cert_kind {
  good,         // for 127.0.0.1 (IP) and localhost, signed by the CA
  wrong_host,   // for other.invalid only, signed by the CA
  self_signed,  // for 127.0.0.1 and localhost, signed by its own key
  expired,      // for 127.0.0.1 and localhost, signed by the CA, expired
};

struct server_identity {
  x509_ptr ca;
  evp_pkey_ptr leaf_key;
  x509_ptr leaf;
  std::string ca_pem;        // the CA certificate, for clients to trust
  std::string leaf_key_pem;  // the leaf's public key, for clients that pin it
};

// A fresh CA and a server certificate of `kind`; the OpenSSL step that
// failed otherwise.
std::expected<server_identity, std::string> make_server_identity(cert_kind kind);
