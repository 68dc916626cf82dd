// The sandbox's HTTPS server: the DNS service's operations under the base
// path, every request there logged and open to faults, and the control
// endpoints under /_sandbox/ for tests and the demo. Certificates and the
// command line are made by the caller (main.cc).
#pragma once

#include <httplib.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "telmaro-sandbox/dns_service.h"
#include "telmaro-sandbox/fault_plan.h"
#include "telmaro-sandbox/request_log.h"
#include "telmaro-sandbox/sandbox_options.h"
#include "telmaro-sandbox/throwaway_pki.h"

class sandbox_server {
 public:
  sandbox_server(const sandbox_options& options, const server_identity& identity);

  // Empty when the TLS set-up worked, otherwise what failed.
  const std::string& setup_error() const { return setup_error_; }

  // Binds 127.0.0.1 at `port` (0: any free one) and listens; the port, or -1.
  int bind(int port);

  // Serves until stop() and returns once every connection has ended.
  void serve();

  void stop();

 private:
  void route();
  void handle_api(const httplib::Request& req, httplib::Response& res, const std::string& body);
  api_reply answer(const httplib::Request& req, std::string_view operation, const std::string& body);
  void note_connection(const httplib::Request& req, bool control);
  std::string connections_json();

  std::string setup_error_;  // before http_, whose set-up fills it
  httplib::SSLServer http_;
  std::string base_path_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};

  std::mutex mutex_;  // guards everything below
  dns_service service_;
  request_log log_;
  fault_plan faults_;
  std::map<long, unsigned> connection_uses_;  // connection id -> use bits
};
