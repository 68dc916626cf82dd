// The two calls of the DNS service's API. Each posts one form, prints the
// service's reply as it comes (or, when no reply could be had, a message of
// its own saying which request failed and why) and says how the run may go
// on. The reply itself is never judged: the person reads it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "api/https_client.h"
#include "common/api_form.h"

// Where a record request comes from, for messages.
struct row_origin {
  std::string_view sheet;
  std::uint32_t row = 0;  // zero-based, as the sheet counts rows
};

// "工作表“S”第N行": where a row is, counted as a spreadsheet shows rows.
std::string row_place(row_origin origin);
void append_row_place(std::string& out, row_origin origin);

enum class send_outcome {
  replied,          // a reply was printed, whatever it said
  failed,           // no reply; later requests may still go out
  failed_stop_run,  // no reply, and no later request should go out
};

send_outcome send_domain(const api_form& domain_data, const https_client& client);
send_outcome send_record(const api_form& xls_data, const https_client& client, row_origin origin);
