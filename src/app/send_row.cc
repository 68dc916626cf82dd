/*
 * Posts the domain request and the record requests, prints the reply or the failure, and hands the
 * result back to the caller. message_handle prepares one row and passes it to send_record.
 * stops_the_run is also used for the wording of a record's failure message, so message and
 * decision agree.
 */
#include "app/send_row.h"

#include "api/post.h"
#include "common/print_gbk.h"

namespace {

// Tells the person about each new try of `request`.
before_retry retry_notices(std::string_view request) {
  // The lambda keeps a view, not a copy. Both senders therefore hold the name in a local string
  // that lives until post_with_retries returns.
  return [request](const transfer_failure& failure, int wait_seconds) {
    print_gbk(retry_notice(failure, request, wait_seconds));
  };
}

bool abandoned(const post_result& result) {
  return !result && result.error().what == transfer_failure::kind::aborted;
}

}  // namespace

bool stops_the_run(const transfer_failure& failure) {
  using kind = transfer_failure::kind;
  // Other failures, such as a timeout after something was sent, give false and concern that one
  // request alone.
  return failure.nothing_sent || failure.what == kind::certificate || failure.what == kind::tls ||
         failure.what == kind::aborted;
}

post_result send_domain(const api_form& domain_data, const https_client& client, const transfer_watch* watch) {
  const std::string request = domain_request_name();
  post_result result =
      post_with_retries(client, url_domain(client.endpoint()), domain_data, retry_notices(request), watch);
  if (result)
    print_gbk(result->body);
  else if (!abandoned(result))
    print_gbk(domain_failure_message(result.error()));
  return result;
}

post_result send_record(const api_form& xls_data, const https_client& client, row_origin origin,
                        const transfer_watch* watch) {
  const std::string request = record_request_name(origin);
  post_result result =
      post_with_retries(client, url_record(client.endpoint()), xls_data, retry_notices(request), watch);
  if (result)
    print_gbk(result->body);
  else if (!abandoned(result))
    print_gbk(record_failure_message(result.error(), origin, stops_the_run(result.error())));
  return result;
}

post_result message_handle(record_form& record, const std::vector<cell_value>& row_value,
                           std::string_view login_token, std::string_view domain_name, const https_client& client,
                           row_origin origin, const transfer_watch* watch) {
  // Fill first: the record is the caller's and may still hold an earlier row when its line is
  // tested below.
  fill_record_form(record, row_value, login_token, domain_name);
  if (record.line.unreadable) print_gbk(unreadable_line_warning(cell_at(row_value, column::line), origin));
  return send_record(record.xls_data, client, origin, watch);
}
