// What the person is told when a request got no reply. The texts name the
// request and the cause, and never hold the form (the credential is in it).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "api/https_client.h"

// How messages name the two kinds of request.
std::string domain_request_name();
std::string record_request_name(std::string_view sheet, std::uint32_t row);

// Said before a request is tried again after `wait_seconds`.
std::string retry_notice(const transfer_failure& failure, std::string_view request, int wait_seconds);

std::string domain_failure_message(const transfer_failure& failure);

// `row` is zero-based; the message counts rows as a spreadsheet shows them.
std::string record_failure_message(const transfer_failure& failure, std::string_view sheet,
                                   std::uint32_t row, bool run_stops);
