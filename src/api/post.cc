#include "api/post.h"

#include <chrono>
#include <thread>

#include "api/form_encoding.h"

namespace {

// Waits before each new try of a request that cannot have reached the
// service; growing, so a name server or link that is coming back gets time.
constexpr int retry_wait_seconds[] = {1, 2, 4};

bool worth_retrying(const transfer_failure& failure) {
  using kind = transfer_failure::kind;
  return failure.nothing_sent &&
         (failure.what == kind::resolve || failure.what == kind::connect || failure.what == kind::timeout);
}

}  // namespace

post_result post_with_retries(const https_client& client, const std::string& url, const api_form& form,
                              const before_retry& notify) {
  const std::string body = encode_form(form);
  post_result result = client.post_form(url, body);
  for (const int wait : retry_wait_seconds) {
    if (result || !worth_retrying(result.error())) break;
    if (notify) notify(result.error(), wait);
    std::this_thread::sleep_for(std::chrono::seconds(wait));
    result = client.post_form(url, body);
  }
  return result;
}
