// The shipped binary: the run with the service address, trusted roots and
// documentation address fixed at build time.
#include <span>

#include "app/run.h"
#include "common/command_line.h"

int main(int argc, char** argv) {
  run_settings settings;
  settings.service.api_base = ORVIK2TELMARO_API_BASE;
  settings.service.ca_file = ORVIK2TELMARO_CA_FILE;
  settings.docs_address = ORVIK2TELMARO_DOCS_ADDRESS;
  const utf8_arguments arguments(argc, argv);
  return run(arguments.get(), settings);
}
