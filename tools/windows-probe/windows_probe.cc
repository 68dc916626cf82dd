// Runs each static library of the Windows build once, for real:
//
//   o2t-windows-probe WORKBOOK.xlsx https://localhost:PORT/PATH CA.pem
//
// prints one line per library and exits 0 only when all three worked, so
// a wine run in CI shows the cross-built libraries are whole (Schannel's
// trust in a CA file included) before the tool itself is run there.
#include <curl/curl.h>
#include <libxml/parser.h>
#include <zip.h>

#include <cstdio>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace {

struct xml_context_deleter {
  void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};
struct zip_archive_deleter {
  // Discards instead of closing: nothing is written back to the workbook, and there is no close
  // error to handle.
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct curl_easy_deleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct curl_slist_deleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Counts the elements of a small document through the push parser, the
// way the .xlsx reader feeds its parts.
std::expected<int, std::string> count_xml_elements() {
  // Four start tags, sheet, row and two c, so a working parser yields 4. The Chinese text makes it
  // decode multi-byte UTF-8 as well.
  static constexpr std::string_view document =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sheet><row><c>主机记录</c><c>类型</c></row></sheet>";
  int elements = 0;
  xmlSAXHandler handler{};
  // Without this mark libxml2 takes the handler for a SAX1 one and never calls startElementNs,
  // leaving the count at 0.
  handler.initialized = XML_SAX2_MAGIC;
  handler.startElementNs = [](void* user, const xmlChar*, const xmlChar*, const xmlChar*, int,
                              const xmlChar**, int, int, const xmlChar**) { ++*static_cast<int*>(user); };
  // The address of elements comes back as the callback's user argument, which is how a captureless
  // lambda can count.
  std::unique_ptr<xmlParserCtxt, xml_context_deleter> context{
      xmlCreatePushParserCtxt(&handler, &elements, nullptr, 0, nullptr)};
  if (!context) return std::unexpected("no parser context");
  // The final 1 says that no more input follows, so a document cut short is reported as an error
  // instead of waiting for its rest.
  if (xmlParseChunk(context.get(), document.data(), static_cast<int>(document.size()), 1) != 0)
    return std::unexpected("the document was refused");
  return elements;
}

std::expected<zip_int64_t, std::string> count_zip_entries(const char* path) {
  int error = 0;
  std::unique_ptr<zip_t, zip_archive_deleter> archive{zip_open(path, ZIP_RDONLY, &error)};
  if (!archive) {
    zip_error_t details;
    zip_error_init_with_code(&details, error);
    // Copied into a string before zip_error_fini, because the text belongs to details.
    std::string message = zip_error_strerror(&details);
    zip_error_fini(&details);
    return std::unexpected(message);
  }
  return zip_get_num_entries(archive.get(), 0);
}

// libcurl may deliver a body in several pieces, none NUL-terminated, so each is appended by
// length. Returning any other number than was offered would abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

struct http_reply {
  long status = 0;
  std::string body;
};

// One form POST with the options the tool's client sets for TLS.
std::expected<http_reply, std::string> post_form(const char* url, const char* ca_file) {
  std::unique_ptr<CURL, curl_easy_deleter> handle{curl_easy_init()};
  if (!handle) return std::unexpected("no curl handle");
  char error_text[CURL_ERROR_SIZE] = "";
  http_reply reply;
  static constexpr char form[] = "login_token=probe,not-a-secret&format=json&domain=probe.example";
  std::unique_ptr<curl_slist, curl_slist_deleter> headers{
      curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded")};
  CURL* h = handle.get();
  CURLcode set = CURLE_OK;
  // Keeps the first failure and skips every option after it, so one check at the end is enough.
  // curl_easy_setopt is variadic and converts nothing, hence the L suffixes and the cast to long
  // in the calls.
  auto option = [&](CURLoption name, auto value) {
    if (set == CURLE_OK) set = curl_easy_setopt(h, name, value);
  };
  option(CURLOPT_ERRORBUFFER, error_text);
  option(CURLOPT_URL, url);
  option(CURLOPT_PROTOCOLS_STR, "https");
  // An empty proxy also overrides the proxy environment variables, so the request goes straight to
  // the server.
  option(CURLOPT_PROXY, "");
  option(CURLOPT_NOSIGNAL, 1L);
  option(CURLOPT_SSL_VERIFYPEER, 1L);
  option(CURLOPT_SSL_VERIFYHOST, 2L);
  // Sets the lowest version accepted; TLS 1.3 may still be negotiated.
  option(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  option(CURLOPT_CAINFO, ca_file);
  option(CURLOPT_CONNECTTIMEOUT, 10L);
  option(CURLOPT_TIMEOUT, 20L);
  option(CURLOPT_HTTPHEADER, headers.get());
  // Turns the request into a POST. libcurl keeps only the pointer, which the static array keeps
  // valid through the transfer.
  option(CURLOPT_POSTFIELDS, form);
  option(CURLOPT_WRITEFUNCTION, collect);
  option(CURLOPT_WRITEDATA, &reply.body);
  if (set != CURLE_OK) return std::unexpected(std::string("setting an option: ") + curl_easy_strerror(set));
  CURLcode done = curl_easy_perform(h);
  if (done != CURLE_OK)
    return std::unexpected(std::string(curl_easy_strerror(done)) + (error_text[0] ? std::string(": ") + error_text : ""));
  // An HTTP error such as 404 still counts as a reply here, since only a failed transfer returns
  // an error.
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply.status);
  return reply;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: o2t-windows-probe WORKBOOK.xlsx HTTPS-URL CA.pem\n", stderr);
    return 2;
  }
  bool all_worked = true;

  xmlInitParser();
  // Tests whether there is a result, not its value: a count of 0 would still pass.
  if (auto elements = count_xml_elements())
    std::printf("libxml2 %s: %d elements\n", LIBXML_DOTTED_VERSION, *elements);
  else
    all_worked = false, std::printf("libxml2: %s\n", elements.error().c_str());

  if (auto entries = count_zip_entries(argv[1]))
    std::printf("libzip: %lld entries in %s\n", static_cast<long long>(*entries), argv[1]);
  else
    all_worked = false, std::printf("libzip: %s\n", entries.error().c_str());

  // Has to come before post_form makes its handle.
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    std::printf("libcurl: curl_global_init failed\n");
    return 1;
  }
  const curl_version_info_data* curl = curl_version_info(CURLVERSION_NOW);
  if (auto reply = post_form(argv[2], argv[3]))
    std::printf("libcurl %s (%s): HTTP %ld, %zu bytes\n", curl->version, curl->ssl_version, reply->status,
                reply->body.size());
  else
    all_worked = false, std::printf("libcurl %s (%s): %s\n", curl->version, curl->ssl_version, reply.error().c_str());
  // By now post_form has released its handle and header list, as the global cleanup requires.
  curl_global_cleanup();
  return all_worked ? 0 : 1;
}
