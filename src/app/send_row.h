// The two requests of a run, each posted with its retries; the service's
// reply is printed as it comes (or, when no reply could be had, a message
// saying which request failed and why), and the caller gets the result to
// account for it. The reply is printed unexamined; the run's ending judges
// it (see run_outcome.h).
#pragma once

#include <string_view>
#include <vector>

#include "api/https_client.h"
#include "app/texts.h"
#include "common/api_form.h"
#include "common/cell_value.h"
#include "record/record_form.h"

// Whether no later request may go out after this failure: nothing could be
// sent (the service is not reachable: trying every later row would take
// seconds each and reach nothing), the peer is not the service we trust
// (TLS, certificate), or the caller abandoned the request.
bool stops_the_run(const transfer_failure& failure);

// A request abandoned by its watch prints nothing: the caller says why.
post_result send_domain(const api_form& domain_data, const https_client& client, const transfer_watch* watch);
post_result send_record(const api_form& xls_data, const https_client& client, row_origin origin,
                        const transfer_watch* watch);

// One data row: builds its form into `record`, warns when its line cell
// could not be read, sends it and prints the reply.
post_result message_handle(record_form& record, const std::vector<cell_value>& row_value,
                           std::string_view login_token, std::string_view domain_name, const https_client& client,
                           row_origin origin, const transfer_watch* watch);
