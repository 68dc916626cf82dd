#include "app/send_row.h"

#include "api/post.h"
#include "common/print_gbk.h"
#include "record/record_form.h"

namespace {

// Tells the person about each new try of `request`.
before_retry retry_notices(std::string_view request) {
  return [request](const transfer_failure& failure, int wait_seconds) {
    print_gbk(retry_notice(failure, request, wait_seconds));
  };
}

// TLS and certificate failures say the peer is not the service we trust;
// nothing more is sent to it.
bool stops_the_run(const transfer_failure& failure) {
  return failure.what == transfer_failure::kind::certificate || failure.what == transfer_failure::kind::tls;
}

}  // namespace

send_outcome send_domain(const api_form& domain_data, const https_client& client) {
  const std::string request = domain_request_name();
  const post_result result =
      post_with_retries(client, url_domain(client.endpoint()), domain_data, retry_notices(request));
  if (!result) {
    print_gbk(domain_failure_message(result.error()));
    return send_outcome::failed_stop_run;
  }
  print_gbk(result->body);
  return send_outcome::replied;
}

send_outcome send_record(const api_form& xls_data, const https_client& client, row_origin origin) {
  const std::string request = record_request_name(origin);
  const post_result result =
      post_with_retries(client, url_record(client.endpoint()), xls_data, retry_notices(request));
  if (!result) {
    const bool stop = stops_the_run(result.error());
    print_gbk(record_failure_message(result.error(), origin, stop));
    return stop ? send_outcome::failed_stop_run : send_outcome::failed;
  }
  print_gbk(result->body);
  return send_outcome::replied;
}

send_outcome message_handle(const std::vector<cell_value>& row_value, std::string_view login_token,
                            std::string_view domain_name, const https_client& client, row_origin origin) {
  const record_form record = build_record_form(row_value, login_token, domain_name);
  if (record.line.unreadable) print_gbk(unreadable_line_warning(cell_at(row_value, column::line), origin));
  return send_record(record.xls_data, client, origin);
}
