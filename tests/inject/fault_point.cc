// Written for a single-threaded program: the tool makes its library calls
// from one thread. The log is written call by call with write(2), so it is
// complete up to the last call even when the program dies.
#include "inject/fault_point.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

struct plan {
  unsigned long fail_at = 0;
  int log = -1;
};

const plan& the_plan() {
  static const plan chosen = [] {
    plan p;
    if (const char* at = std::getenv("O2T_INJECT_FAIL_AT")) p.fail_at = std::strtoul(at, nullptr, 10);
    if (const char* path = std::getenv("O2T_INJECT_LOG"))
      p.log = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    return p;
  }();
  return chosen;
}

unsigned long calls = 0;

}  // namespace

bool fail_this_call(const char* function, long detail) {
  const plan& p = the_plan();
  const bool fail = ++calls == p.fail_at;
  if (p.log < 0) return fail;
  char line[160];
  const int length = detail < 0
                         ? std::snprintf(line, sizeof line, "%lu %s%s\n", calls, function, fail ? " failed" : "")
                         : std::snprintf(line, sizeof line, "%lu %s %ld%s\n", calls, function, detail,
                                         fail ? " failed" : "");
  if (length > 0 && static_cast<std::size_t>(length) < sizeof line) {
    [[maybe_unused]] const ssize_t written = ::write(p.log, line, static_cast<std::size_t>(length));
  }
  return fail;
}
