// Schannel verifies against Windows' trust store unless a CA file is
// given, and has no CA directory (CURLOPT_CAPATH is CURLE_NOT_BUILT_IN
// there, so it is not set at all).
#include "api/tls_options.h"

bool set_backend_tls_options(CURL* handle) {
  // Schannel checks revocation by default and refuses the server when the
  // CRL or OCSP responder cannot be reached, as behind many firewalls: an
  // unreachable responder must not stop a migration, while a certificate
  // reported revoked still does.
  return curl_easy_setopt(handle, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT)) ==
         CURLE_OK;
}
