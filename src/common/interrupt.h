// Ctrl-C and requests to end, as this platform sends them: SIGINT and
// SIGTERM on POSIX (interrupt_posix.cc); on Windows a console's Ctrl-C as
// SIGINT, and Ctrl-Break or the closing of its window as SIGTERM
// (interrupt_win32.cc), so that a run ends the same way (128 + the number)
// on both.
#pragma once

#include <csignal>

// While one lives, an interrupt no longer ends the process: it is noted
// (caught), `call_back` is called with its number (from a signal handler on
// POSIX, from another thread on Windows: it may only set flags), and a wait
// on standard input returns; the previous handling comes back afterwards.
// One at a time.
class interrupt_watch {
 public:
  explicit interrupt_watch(void (*call_back)(int signal_number) = nullptr);
  ~interrupt_watch();
  interrupt_watch(const interrupt_watch&) = delete;
  interrupt_watch& operator=(const interrupt_watch&) = delete;

  // 0, SIGINT or SIGTERM: the first interrupt since this began.
  int caught() const;
};

// The same as the live watch's caught(), for a wait that cannot hold the
// watch: 0 when none lives or none came.
int interrupt_caught();

// From now on a closed pipe on standard output shows as a failed write (see
// console_write_failed), never as a death by SIGPIPE halfway through a run.
// Windows has no SIGPIPE: such a write fails with ERROR_NO_DATA there.
void ignore_broken_pipes();
