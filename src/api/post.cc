#include "api/post.h"

#include <algorithm>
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

// Waits `seconds`, a tenth of a second at a time, so that a watch that says
// stop (after a signal, say) is heard at once. False when it said stop.
bool wait_watched(int seconds, const transfer_watch* watch) {
  using clock = std::chrono::steady_clock;
  const auto until = clock::now() + std::chrono::seconds(seconds);
  for (auto now = clock::now(); now < until; now = clock::now()) {
    if (watch && !watch->keep_going(0)) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(left, 100) + 1));
  }
  return !watch || watch->keep_going(0);
}

}  // namespace

post_result post_with_retries(const https_client& client, const std::string& url, const api_form& form,
                              const before_retry& notify, const transfer_watch* watch) {
  const std::string body = encode_form(form);
  post_result result = client.post_form(url, body, watch);
  for (const int wait : retry_wait_seconds) {
    if (result || !worth_retrying(result.error())) break;
    if (notify) notify(result.error(), wait);
    if (!wait_watched(wait, watch))
      return std::unexpected(transfer_failure{transfer_failure::kind::aborted, true, {}});
    result = client.post_form(url, body, watch);
  }
  return result;
}
