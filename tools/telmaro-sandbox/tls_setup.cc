// SSL_CTX set-up and connection ids. The ids live in the SSL objects'
// ex_data, filled by OpenSSL's "new" callback, so no lookup table can
// confuse a closed connection with a later one at the same address.
#include "telmaro-sandbox/tls_setup.h"

#include <sys/socket.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace {

std::atomic<long> accepted{0};
int id_index = -1;
std::once_flag id_index_once;

void give_connection_id(void* /*parent*/, void* /*ptr*/, CRYPTO_EX_DATA* data, int index, long /*argl*/,
                        void* /*argp*/) {
  const long id = ++accepted;
  CRYPTO_set_ex_data(data, index, reinterpret_cast<void*>(static_cast<std::intptr_t>(id)));
}

// The ids of the connections to close unread: first to last, inclusive.
std::atomic<long> close_first{0}, close_last{-1};

// OpenSSL calls this before the handshake reads anything; shutting the
// socket then sends the client a FIN in place of the server's hello.
void close_when_planned(const SSL* ssl, int where, int /*ret*/) {
  if (!(where & SSL_CB_HANDSHAKE_START)) return;
  const long id = connection_id(ssl);
  if (id >= close_first.load() && id <= close_last.load()) ::shutdown(SSL_get_fd(ssl), SHUT_RDWR);
}

}  // namespace

std::string configure_tls(SSL_CTX& ctx, const server_identity& identity, tls_versions versions) {
  std::call_once(id_index_once, [] {
    id_index = SSL_get_ex_new_index(0, nullptr, give_connection_id, nullptr, nullptr);
  });
  if (id_index < 0) return "SSL_get_ex_new_index failed";
  SSL_CTX_set_info_callback(&ctx, close_when_planned);
  if (SSL_CTX_use_certificate(&ctx, identity.leaf.get()) != 1 ||
      SSL_CTX_use_PrivateKey(&ctx, identity.leaf_key.get()) != 1 || SSL_CTX_check_private_key(&ctx) != 1)
    return "the server certificate or key was refused";
  if (versions.min != 0 && SSL_CTX_set_min_proto_version(&ctx, versions.min) != 1)
    return "the lowest TLS version was refused";
  if (versions.max != 0 && SSL_CTX_set_max_proto_version(&ctx, versions.max) != 1)
    return "the highest TLS version was refused";
  const bool reaches_old = (versions.min != 0 && versions.min < TLS1_2_VERSION) ||
                           (versions.max != 0 && versions.max < TLS1_2_VERSION);
  if (reaches_old) {
    SSL_CTX_set_security_level(&ctx, 0);
    if (SSL_CTX_set_cipher_list(&ctx, "DEFAULT:@SECLEVEL=0") != 1) return "the cipher list was refused";
  }
  return {};
}

long connection_id(const SSL* ssl) {
  if (ssl == nullptr || id_index < 0) return 0;
  return static_cast<long>(reinterpret_cast<std::intptr_t>(SSL_get_ex_data(ssl, id_index)));
}

long connections_accepted() { return accepted.load(); }

void close_connections(long after, long times) {
  const long first = accepted.load() + after + 1;
  close_last = -1;  // never a moment in which a stale range covers new ids
  close_first = first;
  close_last = first + times - 1;
}
