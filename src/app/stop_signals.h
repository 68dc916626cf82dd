// SIGINT (Ctrl-C) and SIGTERM during a run: the handler only notes the
// signal, so the run can abandon the request under way, send nothing more,
// print its recap and end with 128 + the signal's number.
#pragma once

#include <csignal>

class scoped_stop_signals {
 public:
  scoped_stop_signals();
  ~scoped_stop_signals();  // the dispositions from before
  scoped_stop_signals(const scoped_stop_signals&) = delete;
  scoped_stop_signals& operator=(const scoped_stop_signals&) = delete;

 private:
  struct sigaction previous_int_ {}, previous_term_ {};
};

// From now on a closed pipe on standard output shows as a failed write (see
// console_write_failed), never as a death by SIGPIPE halfway through a run.
void ignore_broken_pipes();

// The first stop signal caught since the handlers went in, or 0.
int stop_signal();
