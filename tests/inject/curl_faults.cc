// libcurl calls of the injection build (linked with --wrap): each fails the
// way libcurl documents, a NULL handle or list or an error code, without
// touching the handle. curl_easy_perform has two points: failing before the
// transfer, and reporting a broken connection after a transfer that did
// reach the service, so a form that may have arrived is never sent again.
// Cleanup calls cannot fail and are not wrapped.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <cstdarg>

#include "inject/fault_point.h"

extern "C" {

CURLcode __real_curl_global_init(long flags);
CURL* __real_curl_easy_init();
CURLcode __real_curl_easy_setopt(CURL* handle, CURLoption option, ...);
CURLcode __real_curl_easy_perform(CURL* handle);
CURLcode __real_curl_easy_getinfo(CURL* handle, CURLINFO info, ...);
curl_slist* __real_curl_slist_append(curl_slist* list, const char* text);

CURLcode __wrap_curl_global_init(long flags) {
  if (fail_this_call("curl_global_init")) return CURLE_FAILED_INIT;
  return __real_curl_global_init(flags);
}

CURL* __wrap_curl_easy_init() {
  if (fail_this_call("curl_easy_init")) return nullptr;
  return __real_curl_easy_init();
}

// The option's number says the type of its one argument, as libcurl's own
// setopt reads it; each is passed on as that type.
CURLcode __wrap_curl_easy_setopt(CURL* handle, CURLoption option, ...) {
  if (fail_this_call("curl_easy_setopt", option)) return CURLE_OUT_OF_MEMORY;
  std::va_list arguments;
  va_start(arguments, option);
  CURLcode code;
  if (option < CURLOPTTYPE_OBJECTPOINT)
    code = __real_curl_easy_setopt(handle, option, va_arg(arguments, long));
  else if (option < CURLOPTTYPE_FUNCTIONPOINT)
    code = __real_curl_easy_setopt(handle, option, va_arg(arguments, void*));
  else if (option < CURLOPTTYPE_OFF_T)
    code = __real_curl_easy_setopt(handle, option, va_arg(arguments, void (*)()));
  else if (option < CURLOPTTYPE_BLOB)
    code = __real_curl_easy_setopt(handle, option, va_arg(arguments, curl_off_t));
  else
    code = __real_curl_easy_setopt(handle, option, va_arg(arguments, void*));
  va_end(arguments);
  return code;
}

CURLcode __wrap_curl_easy_perform(CURL* handle) {
  if (fail_this_call("curl_easy_perform")) return CURLE_OUT_OF_MEMORY;
  const CURLcode code = __real_curl_easy_perform(handle);
  if (fail_this_call("curl_easy_perform (after the transfer)") && code == CURLE_OK) return CURLE_RECV_ERROR;
  return code;
}

// Every piece of information is written through a pointer.
CURLcode __wrap_curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
  std::va_list arguments;
  va_start(arguments, info);
  void* out = va_arg(arguments, void*);
  va_end(arguments);
  if (fail_this_call("curl_easy_getinfo", info)) return CURLE_UNKNOWN_OPTION;
  return __real_curl_easy_getinfo(handle, info, out);
}

curl_slist* __wrap_curl_slist_append(curl_slist* list, const char* text) {
  if (fail_this_call("curl_slist_append")) return nullptr;
  return __real_curl_slist_append(list, text);
}

}  // extern "C"
