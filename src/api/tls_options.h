// The options that differ between the TLS backends this tool's libcurl is
// built with: Debian's on Linux (tls_options_posix.cc, OpenSSL), Schannel on
// Windows (tls_options_schannel.cc). Every other option, timeout and cap
// is the same on both and set in https_client.cc.
#pragma once

#include <curl/curl.h>

// Sets them on `handle`; false when libcurl refused one.
bool set_backend_tls_options(CURL* handle);
