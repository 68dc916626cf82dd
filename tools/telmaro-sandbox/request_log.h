// The log of every request that reached the sandbox's API side, in
// arrival order, for tests to compare whole. Filled by sandbox_server.cc;
// read back by tests/support/sandbox_log.cc.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct logged_request {
  long seq = 0;         // 1 for the first request
  long connection = 0;  // the TLS connection it came on (tls_setup.h)
  std::string method;
  std::string path;  // the request target as sent, query included
  std::string content_type;
  std::string fault;  // fault_name() of the fault it got, "none" if none
  std::vector<std::pair<std::string, std::string>> headers;  // sorted by name
  std::string body;                                          // raw bytes
};

class request_log {
 public:
  // Stores `entry` under the next sequence number, which it returns.
  long add(logged_request entry);

  // One JSON object a line for each request with seq > `after`, keys in
  // this order: seq, connection, method, path, content_type, fault,
  // headers (a list of [name, value]), body.
  std::string json_lines(long after = 0) const;

 private:
  std::vector<logged_request> entries_;
};
