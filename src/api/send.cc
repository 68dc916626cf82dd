#include "api/send.h"

#include <chrono>
#include <thread>

#include "api/form_encoding.h"
#include "api/transfer_messages.h"
#include "common/print_gbk.h"

namespace {

// Waits before each new try of a request that cannot have reached the
// service; growing, so a name server or link that is coming back gets time.
constexpr int retry_wait_seconds[] = {1, 2, 4};

bool worth_retrying(const transfer_failure& failure) {
  using kind = transfer_failure::kind;
  return failure.nothing_sent &&
         (failure.what == kind::resolve || failure.what == kind::connect || failure.what == kind::timeout);
}

// Posts the form; tries again only while no byte of it can have reached
// the service, so each form is received at most once.
post_result post_with_retries(const https_client& client, const std::string& url, const api_form& form,
                              std::string_view request) {
  const std::string body = encode_form(form);
  post_result result = client.post_form(url, body);
  for (const int wait : retry_wait_seconds) {
    if (result || !worth_retrying(result.error())) break;
    print_gbk(retry_notice(result.error(), request, wait));
    std::this_thread::sleep_for(std::chrono::seconds(wait));
    result = client.post_form(url, body);
  }
  return result;
}

// TLS and certificate failures say the peer is not the service we trust;
// nothing more is sent to it.
bool stops_the_run(const transfer_failure& failure) {
  return failure.what == transfer_failure::kind::certificate || failure.what == transfer_failure::kind::tls;
}

}  // namespace

send_outcome send_domain(const api_form& domain_data, const https_client& client) {
  const post_result result = post_with_retries(client, url_domain(client.endpoint()), domain_data, domain_request_name());
  if (!result) {
    print_gbk(domain_failure_message(result.error()));
    return send_outcome::failed_stop_run;
  }
  print_gbk(result->body);
  return send_outcome::replied;
}

send_outcome send_record(const api_form& xls_data, const https_client& client, row_origin origin) {
  const post_result result = post_with_retries(client, url_record(client.endpoint()), xls_data,
                                               record_request_name(origin.sheet, origin.row));
  if (!result) {
    const bool stop = stops_the_run(result.error());
    print_gbk(record_failure_message(result.error(), origin.sheet, origin.row, stop));
    return stop ? send_outcome::failed_stop_run : send_outcome::failed;
  }
  print_gbk(result->body);
  return send_outcome::replied;
}
