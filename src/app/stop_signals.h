// SIGINT (Ctrl-C) and SIGTERM during a run: the handler only notes the
// signal, so the run can abandon the request under way, send nothing more,
// print its recap and end with 128 + the signal's number. On Windows
// (stop_signals_win32.cc) a console's Ctrl-C counts as SIGINT, Ctrl-Break
// and the closing of its window as SIGTERM.
#pragma once

#include <csignal>

// One at a time.
class scoped_stop_signals {
 public:
  scoped_stop_signals();
  ~scoped_stop_signals();  // the dispositions from before
  scoped_stop_signals(const scoped_stop_signals&) = delete;
  scoped_stop_signals& operator=(const scoped_stop_signals&) = delete;
};

// From now on a closed pipe on standard output shows as a failed write (see
// console_write_failed), never as a death by SIGPIPE halfway through a run.
void ignore_broken_pipes();

// The first stop signal caught since the handlers went in, or 0.
int stop_signal();
