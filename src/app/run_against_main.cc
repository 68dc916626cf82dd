// Test driver: the same run as the shipped binary, against a service
// address and trusted roots given first on the command line, so whole runs
// can be checked against the local sandbox as a separate process.
//   o2t_run_against API_BASE CA_FILE [tool arguments...]
#include <span>
#include <vector>

#include "app/run.h"

int main(int argc, char** argv) {
  if (argc < 3) return 64;
  const run_settings settings{{argv[1], argv[2]}, "https://docs.telmaro.invalid/api/"};
  std::vector<char*> arguments{argv[0]};
  arguments.insert(arguments.end(), argv + 3, argv + argc);
  return run(arguments, settings);
}
