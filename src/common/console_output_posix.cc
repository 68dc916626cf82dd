// Standard output on POSIX: a raw write(2) of the bytes, terminal or not.
#include <unistd.h>

#include <cerrno>

#include "common/console_output.h"

bool stdout_is_unicode_console() { return false; }

bool write_stdout(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}
