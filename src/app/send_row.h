// The two requests of a run, each posted with its retries; the service's
// reply is printed as it comes (or, when no reply could be had, a message
// saying which request failed and why) and the caller learns how the run
// may go on. The reply itself is never judged: the person reads it.
#pragma once

#include <string_view>
#include <vector>

#include "api/https_client.h"
#include "app/texts.h"
#include "common/api_form.h"
#include "common/cell_value.h"

enum class send_outcome {
  replied,          // a reply was printed, whatever it said
  failed,           // no reply; later requests may still go out
  failed_stop_run,  // no reply, and no later request should go out
};

send_outcome send_domain(const api_form& domain_data, const https_client& client);
send_outcome send_record(const api_form& xls_data, const https_client& client, row_origin origin);

// One data row: builds its form, warns when its line cell could not be
// read, sends it and prints the reply.
send_outcome message_handle(const std::vector<cell_value>& row_value, std::string_view login_token,
                            std::string_view domain_name, const https_client& client, row_origin origin);
