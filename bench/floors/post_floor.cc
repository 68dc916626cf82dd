// The sending floor: N form posts, each on a new TLS connection with a
// full handshake (no connection or session reuse), trusting only the CA
// file given, one certificate in the benchmark. One libcurl handle serves
// every post, since a handle is cheaper to reset than to make. The form is
// the size of one record creation request. What a client spends per
// request beyond this is its own cost.
//
// Usage: post_floor URL CA_FILE N   (prints how many replies said success)
#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace {

struct curl_easy_deleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct curl_slist_deleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

constexpr char form[] =
    "login_token=10000%2Cbench&domain=example.com&sub_domain=www123&record_type=A"
    "&record_line=%E7%94%B5%E4%BF%A1&value=203.0.113.7&mx=&ttl=600.0&format=json&lang=en";

std::size_t keep_reply(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

using curl_easy_ptr = std::unique_ptr<CURL, curl_easy_deleter>;

bool post_once(const curl_easy_ptr& h, const char* url, const char* ca_file, curl_slist* headers,
               std::string& reply) {
  curl_easy_setopt(h.get(), CURLOPT_URL, url);
  curl_easy_setopt(h.get(), CURLOPT_CAINFO, ca_file);
  curl_easy_setopt(h.get(), CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  curl_easy_setopt(h.get(), CURLOPT_SSL_SESSIONID_CACHE, 0L);
  curl_easy_setopt(h.get(), CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(h.get(), CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(h.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h.get(), CURLOPT_POSTFIELDS, form);
  curl_easy_setopt(h.get(), CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, keep_reply);
  curl_easy_setopt(h.get(), CURLOPT_WRITEDATA, &reply);
  return curl_easy_perform(h.get()) == CURLE_OK;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: post_floor URL CA_FILE N\n");
    return 2;
  }
  const long n = std::strtol(argv[3], nullptr, 10);
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return 1;
  std::unique_ptr<curl_slist, curl_slist_deleter> headers(curl_slist_append(nullptr, "Expect:"));
  curl_easy_ptr handle(curl_easy_init());
  if (!handle) return 1;
  long succeeded = 0;
  for (long i = 0; i < n; ++i) {
    std::string reply;
    if (!post_once(handle, argv[1], argv[2], headers.get(), reply)) {
      std::fprintf(stderr, "post_floor: request %ld failed\n", i + 1);
      return 1;
    }
    if (std::string_view(reply).find("completely success") != std::string_view::npos) ++succeeded;
  }
  handle.reset();
  headers.reset();
  curl_global_cleanup();
  std::printf("%ld of %ld replies said completely success\n", succeeded, n);
  return succeeded == n ? 0 : 1;
}
