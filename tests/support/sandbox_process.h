// Runs the built telmaro-sandbox as a child process for one test: a fresh
// state directory, a free port on 127.0.0.1, a throwaway CA, and a stop
// (SIGTERM, then SIGKILL) when the object goes, or when the thread that
// started it ends. Its control calls pin the server's key, so they work
// whatever certificate or TLS version the sandbox was started with.
#pragma once

#include <sys/types.h>

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "support/sandbox_client.h"
#include "support/sandbox_log.h"
#include "telmaro-sandbox/form_fields.h"
#include "telmaro-sandbox/request_log.h"

struct sandbox_settings {
  std::string base_path = "/api";  // "" serves the operations at the root
  std::string cert = "good";       // good, wrong-host, self-signed, expired
  std::string tls_min = {};        // "1.0" to "1.3"; empty: OpenSSL's default
  std::string tls_max = {};
  int lifetime_seconds = 120;  // the sandbox stops by itself after this
  int port = 0;                // 0: a free port chosen by the system
};

class sandbox_process {
 public:
  // Starts the sandbox and waits (at most 10 s) until it listens; what
  // went wrong otherwise, with the sandbox's own output.
  static std::expected<sandbox_process, std::string> start(const sandbox_settings& settings = {});

  sandbox_process(sandbox_process&& other) noexcept;
  sandbox_process& operator=(sandbox_process&& other) noexcept;
  sandbox_process(const sandbox_process&) = delete;
  sandbox_process& operator=(const sandbox_process&) = delete;
  ~sandbox_process();

  int port() const { return port_; }
  // The PEM file of the throwaway CA that signed a good certificate.
  const std::string& ca_file() const { return ca_file_; }
  // "https://HOST:PORT" followed by the base path, e.g. "https://127.0.0.1:40123/api".
  std::string base_url(std::string_view host = "127.0.0.1") const;

  // Every request logged with seq > `after`, in arrival order.
  std::expected<std::vector<logged_request>, std::string> requests(long after = 0) const;
  // The domains and records the sandbox holds, as JSON.
  std::expected<std::string, std::string> state_json() const;
  std::expected<sandbox_connections, std::string> connections() const;
  // Gives the next `times` requests to `on` (Domain.Create, Record.Create
  // or any), after letting `after` of them through, the fault `mode`;
  // times 0 means every one, mode "none" clears the fault.
  std::expected<void, std::string> set_fault(std::string_view mode, std::string_view on = "any", long after = 0,
                                             long times = 1) const;

  // Of the TCP connections accepted from now on, closes the `times` after
  // the first `after` unread, as soon as the sandbox accepts them.
  std::expected<void, std::string> close_connections(long after, long times = 1) const;

  // Stops the sandbox now and removes its state directory; the destructor
  // does the same for a sandbox still running.
  void stop();

 private:
  sandbox_process() = default;
  std::expected<std::string, std::string> control_get(const std::string& endpoint) const;
  std::string control_url(const std::string& endpoint) const;

  pid_t pid_ = -1;
  std::string state_dir_;
  std::string ca_file_;
  peer_check control_peer_;
  std::string base_path_;
  int port_ = 0;
};
