// The TLS side of the sandbox: the server certificate and protocol
// versions of its SSL_CTX, and an id for every TLS connection, given when
// OpenSSL makes the connection's SSL object, that is once per accepted TCP
// connection, before any handshake. What a connection was used for is
// sandbox_server.cc's to record.
#pragma once

#include <openssl/ssl.h>

#include <string>

#include "telmaro-sandbox/throwaway_pki.h"

struct tls_versions {
  int min = 0;  // an OpenSSL *_VERSION constant; 0 for the library's default
  int max = 0;
};

// Puts the leaf and its key into `ctx` and limits its versions. Below TLS
// 1.2, OpenSSL 3 refuses to negotiate at its default security level, so a
// range that reaches down there also drops the level to 0. Returns what
// failed, or an empty text.
std::string configure_tls(SSL_CTX& ctx, const server_identity& identity, tls_versions versions);

// The id (1, 2, ...) of the connection that `ssl` belongs to; 0 when it
// has none, which only an SSL object made before configure_tls can be.
long connection_id(const SSL* ssl);

// How many connections have been accepted so far.
long connections_accepted();

// Makes the `times` connections accepted after the next `after` ones end
// as soon as their TLS handshake would start: the server closes them
// without reading a byte, as a server does with a connection that waited
// too long. Counted from the connections accepted so far.
void close_connections(long after, long times);
