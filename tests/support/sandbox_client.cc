// libcurl for the tests' own HTTPS calls. The tool has its own client
// (src/api); this one may be looser where tests need it: a pinned key
// stands in for the CA so that control calls reach a sandbox started with
// a broken certificate or an old TLS version.
#include "support/sandbox_client.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace {

struct curl_easy_deleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct curl_slist_deleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

std::size_t keep_bytes(char* data, std::size_t size, std::size_t count, void* sink) {
  static_cast<std::string*>(sink)->append(data, size * count);
  return size * count;
}

std::expected<https_reply, std::string> call(const std::string& url, const std::string* body,
                                             const peer_check& peer) {
  static std::once_flag initialised;
  std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  std::unique_ptr<CURL, curl_easy_deleter> curl(curl_easy_init());
  if (!curl) return std::unexpected("curl_easy_init failed");
  CURL* h = curl.get();
  https_reply reply;
  char error[CURL_ERROR_SIZE] = "";
  // No Expect: 100-continue, so the sandbox logs exactly what a test sent.
  std::unique_ptr<curl_slist, curl_slist_deleter> headers(
      curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded"));
  // Appending to a list that has a head keeps that head.
  if (headers) curl_slist_append(headers.get(), "Expect:");

  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, 5000L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, 30000L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, keep_bytes);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply.body);
  if (peer.pinned_key_file.empty()) {
    curl_easy_setopt(h, CURLOPT_CAINFO, peer.ca_file.c_str());
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  } else {
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(h, CURLOPT_PINNEDPUBLICKEY, peer.pinned_key_file.c_str());
    curl_easy_setopt(h, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_0);
    curl_easy_setopt(h, CURLOPT_SSL_CIPHER_LIST, "DEFAULT:@SECLEVEL=0");
  }
  if (body) {
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body->c_str());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  }

  const CURLcode done = curl_easy_perform(h);
  if (done != CURLE_OK) return std::unexpected(std::string(*error ? error : curl_easy_strerror(done)));
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply.status);
  return reply;
}

}  // namespace

std::expected<https_reply, std::string> https_get(const std::string& url, const peer_check& peer) {
  return call(url, nullptr, peer);
}

std::expected<https_reply, std::string> https_post_form(const std::string& url, const std::string& body,
                                                        const peer_check& peer) {
  return call(url, &body, peer);
}
