// Posts one URL-encoded form over HTTPS and returns the reply body. Every
// request gets its own connection and a full handshake; no cookie, TLS
// session, connection or name lookup carries over from one request to the
// next. The one thing kept for the run is the parsed trust store: parsing
// the system's bundle costs ten times the handshake itself. The peer is
// verified against the trusted roots, host name included; only HTTPS is
// spoken and no redirect is followed. Nothing here prints.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "api/endpoint.h"

// An error status is still a reply; the body is all a caller uses, so the
// status is not kept.
struct http_reply {
  std::string body;  // as received, at most max_reply_bytes
};

struct transfer_failure {
  enum class kind {
    resolve,      // the host name did not resolve
    connect,      // no TCP connection (refused, unreachable, timed out)
    certificate,  // the peer's certificate failed verification
    tls,          // the TLS handshake failed otherwise
    timeout,      // no complete reply within the time allowed
    broken,       // the connection broke before the reply was complete
    too_large,    // the reply was larger than max_reply_bytes
    other,
  };
  kind what;
  // True when the failure came before any byte of the request could have
  // reached the service, so the request cannot have taken effect.
  bool nothing_sent = false;
  // libcurl's own words on it, in English; never holds the form.
  std::string detail;
};

using post_result = std::expected<http_reply, transfer_failure>;

inline constexpr std::size_t max_reply_bytes = 1u << 20;

// libcurl's easy handle (a CURL*, which is a void*), kept out of this
// header so that its users need neither curl.h nor its link settings.
struct curl_easy_deleter {
  void operator()(void* handle) const;
};
using curl_easy_ptr = std::unique_ptr<void, curl_easy_deleter>;

class https_client {
 public:
  // Initialises libcurl for the process on first use.
  explicit https_client(api_endpoint endpoint);

  const api_endpoint& endpoint() const { return endpoint_; }

  post_result post_form(const std::string& url, const std::string& body) const;

 private:
  api_endpoint endpoint_;
  // One handle for the run, so that libcurl's cache of the parsed trust
  // store survives between requests; connections never do (see post_form).
  mutable curl_easy_ptr handle_;
};
