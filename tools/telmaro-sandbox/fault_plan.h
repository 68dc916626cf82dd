// Which API requests get a fault instead of the service's answer, as set
// through POST /_sandbox/fault. Making the faulty reply is left to
// fault_replies.h.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "telmaro-sandbox/form_fields.h"

enum class fault_mode {
  none,
  http500,               // HTTP 500 with a JSON body
  not_utf8,              // 200, body with bytes that are not UTF-8
  outside_gbk,           // 200, body with characters that have no GBK form
  close_mid_reply,       // Content-Length announced, part of the body, close
  stall,                 // no answer until the client gives up
  echo_token,            // a refusal that quotes the login_token field
  reset_before_headers,  // TCP reset instead of a reply
  reset_mid_body,        // headers and part of the body, then a TCP reset
  huge_chunked,          // a chunked body of many MiB
  huge_header,           // a header line of hundreds of KiB
  redirect_http,         // 302 to the same operation over plain HTTP
  redirect_307,          // 307 to the same operation on another host name
};

std::optional<fault_mode> fault_from_name(std::string_view name);
std::string_view fault_name(fault_mode mode);

class fault_plan {
 public:
  // Replaces the plan with the fields mode (required), on (Domain.Create,
  // Record.Create or any; default any), after (default 0) and times
  // (default 1, 0 for every request). Returns what is wrong with a field;
  // the plan stays as it was then.
  std::expected<void, std::string> set(const form_fields& form);

  // The fault for the next API request to `operation` (the path after the
  // base path, e.g. "Record.Create"), counting that request.
  fault_mode take(std::string_view operation);

 private:
  fault_mode mode_ = fault_mode::none;
  std::string on_ = "any";
  long after_ = 0;  // matching requests still to let through
  long times_ = 0;  // faults still to give; 0 with a mode: every one
};
