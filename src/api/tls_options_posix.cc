#include "api/tls_options.h"

bool set_backend_tls_options(CURL* handle) {
  // libcurl caches a parsed CA file only when no CA directory is set, and
  // Debian's libcurl sets one by default; its bundle holds the same roots.
  return curl_easy_setopt(handle, CURLOPT_CAPATH, static_cast<const char*>(nullptr)) == CURLE_OK;
}
