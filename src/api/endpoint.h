// Where the DNS service's API is and whom to trust for it.
#pragma once

#include <string>

struct api_endpoint {
  std::string api_base;  // HTTPS address, without a trailing "/"
  std::string ca_file;   // PEM file of trusted roots; empty: the system's
  long connect_timeout_seconds = 15;
  long request_timeout_seconds = 60;  // for the whole request, reply included
};

// `api_base` followed by the operation.
inline std::string url_domain(const api_endpoint& endpoint) { return endpoint.api_base + "/Domain.Create"; }
inline std::string url_record(const api_endpoint& endpoint) { return endpoint.api_base + "/Record.Create"; }
