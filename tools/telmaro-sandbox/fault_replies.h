// The replies of the sandbox's fault modes: broken bodies, broken
// connections, stalls, oversized replies and redirects. Choosing which
// request gets one is fault_plan.h's; logging it is sandbox_server.cc's.
#pragma once

#include <httplib.h>

#include <atomic>
#include <string>

#include "telmaro-sandbox/fault_plan.h"

struct fault_context {
  const std::atomic<bool>* stopping;  // set when the server shuts down
  int port = 0;
  std::string login_token;  // the request's field, for echo_token
};

// Fills `res` (or breaks the connection under it) for `mode`, which is
// not fault_mode::none. A stall returns once the client has closed its
// side or the server is stopping.
void fill_fault_reply(fault_mode mode, const httplib::Request& req, httplib::Response& res,
                      const fault_context& context);
