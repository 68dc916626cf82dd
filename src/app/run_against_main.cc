// Test driver: the same run as the shipped binary, against a service
// address and trusted roots given first on the command line, so whole runs
// can be checked against the local sandbox as a separate process.
//   o2t_run_against API_BASE CA_FILE [--timeout=SECONDS] [tool arguments...]
// --timeout shortens the whole-request timeout so that stall tests are quick.
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "app/run.h"

int main(int argc, char** argv) {
  if (argc < 3) return 64;
  run_settings settings;
  settings.service.api_base = argv[1];
  settings.service.ca_file = argv[2];
  settings.docs_address = "https://docs.telmaro.invalid/api/";
  int first = 3;
  constexpr char timeout_flag[] = "--timeout=";
  if (argc > first && std::strncmp(argv[first], timeout_flag, sizeof timeout_flag - 1) == 0) {
    settings.service.request_timeout_seconds = std::atol(argv[first] + sizeof timeout_flag - 1);
    settings.service.connect_timeout_seconds = settings.service.request_timeout_seconds;
    ++first;
  }
  std::vector<char*> arguments{argv[0]};
  arguments.insert(arguments.end(), argv + first, argv + argc);
  return run(arguments, settings);
}
