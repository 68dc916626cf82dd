#include "api/https_client.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>

#include "api/tls_options.h"

namespace {

// The run is shorter than this; the trust store is parsed once.
constexpr long trust_store_cache_seconds = 24 * 60 * 60;

struct curl_slist_deleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using curl_slist_ptr = std::unique_ptr<curl_slist, curl_slist_deleter>;

struct reply_sink {
  std::string body;
  bool overflowed = false;
};

// Caps the reply in the callback: libcurl enforces CURLOPT_MAXFILESIZE only
// when the size is announced, and a chunked reply announces none.
std::size_t collect_reply(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<reply_sink*>(user);
  const std::size_t bytes = size * count;
  if (sink->body.size() + bytes > max_reply_bytes) {
    sink->overflowed = true;
    return 0;  // makes libcurl abort with CURLE_WRITE_ERROR
  }
  sink->body.append(data, bytes);
  return bytes;
}

struct watch_call {
  const transfer_watch* watch;
  std::chrono::steady_clock::time_point started;
};

int ask_watch(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* call = static_cast<const watch_call*>(user);
  const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - call->started;
  return call->watch->keep_going(waited.count()) ? 0 : 1;  // non-zero aborts the transfer
}

transfer_failure::kind classify(CURLcode code) {
  using kind = transfer_failure::kind;
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return kind::resolve;
    case CURLE_COULDNT_CONNECT:
      return kind::connect;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ISSUER_ERROR:
      return kind::certificate;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_CLIENTCERT:
      return kind::tls;
    case CURLE_OPERATION_TIMEDOUT:
      return kind::timeout;
    case CURLE_ABORTED_BY_CALLBACK:
      return kind::aborted;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_WEIRD_SERVER_REPLY:
      return kind::broken;
    default:
      return kind::other;
  }
}

// True when libcurl had not finished the TLS handshake, so not one byte
// of the request can have left.
bool handshake_unfinished(CURL* handle) {
  curl_off_t app_connect = 0;
  if (curl_easy_getinfo(handle, CURLINFO_APPCONNECT_TIME_T, &app_connect) != CURLE_OK) return false;
  return app_connect == 0;
}

bool configure(CURL* h, const api_endpoint& endpoint, const std::string& url, const std::string& body,
               curl_slist* headers, reply_sink& sink, char* error_buffer, socket_hooks& sockets,
               watch_call* watch) {
  bool ok = true;
  const auto set = [&](CURLoption option, auto value) { ok = ok && curl_easy_setopt(h, option, value) == CURLE_OK; };
  set(CURLOPT_ERRORBUFFER, error_buffer);
  set(CURLOPT_URL, url.c_str());
  set(CURLOPT_PROTOCOLS_STR, "https");
  set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
  // A followed 307 would send the form, credential included, elsewhere.
  set(CURLOPT_FOLLOWLOCATION, 0L);
  // The tool reads no environment: no proxy from http_proxy and friends.
  set(CURLOPT_PROXY, "");
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  set(CURLOPT_SSL_SESSIONID_CACHE, 0L);
  if (!endpoint.ca_file.empty()) set(CURLOPT_CAINFO, endpoint.ca_file.c_str());
  set(CURLOPT_CA_CACHE_TIMEOUT, trust_store_cache_seconds);
  set(CURLOPT_FRESH_CONNECT, 1L);
  set(CURLOPT_FORBID_REUSE, 1L);
  set(CURLOPT_CONNECTTIMEOUT, endpoint.connect_timeout_seconds);
  set(CURLOPT_TIMEOUT, endpoint.request_timeout_seconds);
  set(CURLOPT_POST, 1L);
  set(CURLOPT_POSTFIELDS, body.c_str());
  set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  set(CURLOPT_HTTPHEADER, headers);
  set(CURLOPT_WRITEFUNCTION, collect_reply);
  set(CURLOPT_WRITEDATA, &sink);
  // libcurl calls the progress function from its wait loop too, so a
  // stalled reply still lets the watch abandon the request.
  set(CURLOPT_NOPROGRESS, watch ? 0L : 1L);
  set(CURLOPT_XFERINFOFUNCTION, watch ? ask_watch : nullptr);
  set(CURLOPT_XFERINFODATA, static_cast<void*>(watch));
  return ok && sockets.install(h) && set_backend_tls_options(h);
}

}  // namespace

namespace {

bool curl_ready() {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

}  // namespace

void curl_easy_deleter::operator()(void* handle) const { curl_easy_cleanup(handle); }

https_client::https_client(api_endpoint endpoint)
    : endpoint_(std::move(endpoint)), handle_(curl_ready() ? curl_easy_init() : nullptr) {}

post_result https_client::post_form(const std::string& url, const std::string& body,
                                     const transfer_watch* watch) const {
  bool took_ahead = false;
  post_result result = post_once(url, body, watch, took_ahead);
  // A connection opened ahead can have been closed by the server in the
  // moment between its check and the request's first byte. A failure on it
  // before the TLS handshake was over has sent nothing and tells nothing of
  // the service, so the request goes out once more, on a connection of its
  // own. A certificate that failed is the peer's answer, not the
  // connection's: that stands, and so does a request the caller abandoned.
  if (!result && took_ahead && result.error().nothing_sent &&
      result.error().what != transfer_failure::kind::certificate &&
      result.error().what != transfer_failure::kind::timeout &&
      result.error().what != transfer_failure::kind::aborted)
    result = post_once(url, body, watch, took_ahead);
  return result;
}

post_result https_client::post_once(const std::string& url, const std::string& body, const transfer_watch* watch,
                                     bool& took_ahead) const {
  using kind = transfer_failure::kind;
  CURL* handle = handle_.get();
  if (!handle) return std::unexpected(transfer_failure{kind::other, true, "libcurl could not start a transfer"});
  // "Expect:" with no value stops libcurl from adding Expect: 100-continue.
  curl_slist_ptr headers(curl_slist_append(nullptr, "Expect:"));
  if (!headers) return std::unexpected(transfer_failure{kind::other, true, "out of memory"});

  reply_sink sink;
  char error_buffer[CURL_ERROR_SIZE] = {};
  sockets_.start_transfer(another_follows_, std::chrono::seconds(endpoint_.connect_timeout_seconds));
  // Every option is set again for each request, so nothing of the last one
  // (its body, its reply buffer) can leak into this one.
  watch_call call{watch, std::chrono::steady_clock::now()};
  const bool configured =
      configure(handle, endpoint_, url, body, headers.get(), sink, error_buffer, sockets_, watch ? &call : nullptr);
  const CURLcode code = configured ? curl_easy_perform(handle) : CURLE_OK;
  took_ahead = sockets_.end_transfer();
  // The handle outlives this call; leave it pointing at nothing of ours.
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, static_cast<void*>(nullptr));
  curl_easy_setopt(handle, CURLOPT_POSTFIELDS, static_cast<const char*>(nullptr));
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, static_cast<void*>(nullptr));
  if (!configured) return std::unexpected(transfer_failure{kind::other, true, "libcurl refused an option"});
  if (code != CURLE_OK) {
    transfer_failure failure{sink.overflowed ? kind::too_large : classify(code), false,
                             error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(code)};
    failure.nothing_sent = failure.what == kind::resolve || failure.what == kind::connect ||
                           handshake_unfinished(handle);
    return std::unexpected(std::move(failure));
  }
  return http_reply{std::move(sink.body)};
}
