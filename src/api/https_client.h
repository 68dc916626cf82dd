// Posts one URL-encoded form over HTTPS and returns the reply body. Every
// request gets its own connection and a full handshake; no cookie, TLS
// session or connection carries over from one request to the next. What is
// kept for the run: the parsed trust store (parsing the system's bundle
// costs ten times the handshake itself), and libcurl's answer for the
// service's name, for its default 60 seconds, so that the resolver is not
// asked again for every request. While a request is under way and another
// follows, the TCP connection for that next one is opened (see
// connection_ahead.h), which takes one round trip off each request on a
// link with real delay. The peer is verified against the trusted roots,
// host name included; only HTTPS is spoken and no redirect is followed.
// Nothing here prints.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "api/connection_ahead.h"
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
    aborted,      // abandoned because the caller's watch said so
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

// Asked about ten times a second while a request is under way (and while
// post_with_retries waits to try again), with the seconds since the request
// began; answering false abandons the request at once, as a failure of kind
// aborted. This is how a run stops on a signal and keeps its progress line.
class transfer_watch {
 public:
  virtual bool keep_going(double seconds_waiting) const = 0;

 protected:
  ~transfer_watch() = default;
};

class https_client {
 public:
  // Initialises libcurl for the process on first use.
  explicit https_client(api_endpoint endpoint);

  const api_endpoint& endpoint() const { return endpoint_; }

  // Whether another request follows the next post_form: when one does,
  // the next post_form opens the connection for it once its own is up; when
  // none does (the default), it opens nothing, and a connection opened for
  // it earlier is still the one it takes. Whatever was opened ahead and not
  // used is closed when the client goes, so a run that stops leaves none.
  void set_another_request_follows(bool follows) const { another_follows_ = follows; }

  post_result post_form(const std::string& url, const std::string& body,
                        const transfer_watch* watch = nullptr) const;

 private:
  // One try; `took_ahead` says whether it went out on a connection opened ahead.
  post_result post_once(const std::string& url, const std::string& body, const transfer_watch* watch,
                        bool& took_ahead) const;

  api_endpoint endpoint_;
  // One handle for the run, so that libcurl's caches of the parsed trust
  // store and of the name survive between requests; connections never do
  // (see post_form).
  mutable curl_easy_ptr handle_;
  mutable socket_hooks sockets_;
  mutable bool another_follows_ = false;
};
