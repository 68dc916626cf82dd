// The sandbox's command line. Starting the server is main.cc's.
#pragma once

#include <expected>
#include <string>

#include "telmaro-sandbox/throwaway_pki.h"
#include "telmaro-sandbox/tls_setup.h"

struct sandbox_options {
  int port = 0;            // 0: a free port chosen by the system
  std::string base_path;   // "" or "/api"-like: begins with "/", no "/" at the end
  std::string state_dir;   // required
  cert_kind cert = cert_kind::good;
  tls_versions versions;
  int lifetime_seconds = 300;
  bool verbose = false;
  bool exit_with_parent = false;  // stop when the process that started it ends
};

inline constexpr const char* sandbox_usage =
    "usage: telmaro-sandbox --state-dir DIR [--port N] [--base-path /P]\n"
    "         [--cert good|wrong-host|self-signed|expired]\n"
    "         [--tls-min 1.0|1.1|1.2|1.3] [--tls-max 1.0|1.1|1.2|1.3]\n"
    "         [--lifetime SECONDS] [--exit-with-parent] [--verbose]\n";

// The options, or what is wrong with the command line.
std::expected<sandbox_options, std::string> parse_sandbox_options(int argc, char** argv);
