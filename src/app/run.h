// The whole run, from the command line to the closing note, and its exit
// status. main() only supplies the shipped settings; tests supply their own
// service address and trusted roots.
#pragma once

#include <span>
#include <string>

#include "api/endpoint.h"

struct run_settings {
  api_endpoint service;
  std::string docs_address;
};

// Exit statuses of the run.
enum exit_status : int {
  exit_ok = 0,            // a complete run, or -h with nothing else to do
  exit_failed = 1,        // workbook refused, header refused, or a request got no reply
  exit_option_error = 2,  // the command line could not be read or lacks a value
};

// `arguments` is argv: the program's name, then the arguments.
int run(std::span<char* const> arguments, const run_settings& settings);
