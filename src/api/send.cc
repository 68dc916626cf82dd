#include "api/send.h"

#include "api/form_encoding.h"
#include "api/transfer_messages.h"
#include "common/print_gbk.h"

namespace {

// TLS and certificate failures say the peer is not the service we trust;
// nothing more is sent to it.
bool stops_the_run(const transfer_failure& failure) {
  return failure.what == transfer_failure::kind::certificate || failure.what == transfer_failure::kind::tls;
}

}  // namespace

send_outcome send_domain(const api_form& domain_data, const https_client& client) {
  const post_result result = client.post_form(url_domain(client.endpoint()), encode_form(domain_data));
  if (!result) {
    print_gbk(domain_failure_message(result.error()));
    return send_outcome::failed_stop_run;
  }
  print_gbk(result->body);
  return send_outcome::replied;
}

send_outcome send_record(const api_form& xls_data, const https_client& client, row_origin origin) {
  const post_result result = client.post_form(url_record(client.endpoint()), encode_form(xls_data));
  if (!result) {
    const bool stop = stops_the_run(result.error());
    print_gbk(record_failure_message(result.error(), origin.sheet, origin.row, stop));
    return stop ? send_outcome::failed_stop_run : send_outcome::failed;
  }
  print_gbk(result->body);
  return send_outcome::replied;
}
