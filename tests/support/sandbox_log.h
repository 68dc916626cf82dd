// Reads back what the sandbox's control endpoints answer: the request log
// (JSON lines) and the connection counts. Only the sandbox's own output
// is expected, so anything else is an error, never a guess.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "telmaro-sandbox/request_log.h"

struct sandbox_connections {
  long accepted = 0;  // every TCP connection, whether or not TLS succeeded
  long control = 0;   // those that carried only /_sandbox/ requests
  long api = 0;       // those that carried at least one API request
  // Connections that the tests' own control calls did not make.
  long others() const { return accepted - control; }
};

// The requests of a /_sandbox/requests reply, or where it stopped making sense.
std::expected<std::vector<logged_request>, std::string> parse_request_log(std::string_view text);

// The counts of a /_sandbox/connections reply.
std::expected<sandbox_connections, std::string> parse_connections(std::string_view text);
