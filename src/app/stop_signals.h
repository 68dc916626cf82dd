// SIGINT (Ctrl-C) and SIGTERM during a run: they are only noted (through
// the platform's interrupt_watch, common/interrupt.h: on Windows a
// console's Ctrl-C counts as SIGINT, Ctrl-Break and the closing of its
// window as SIGTERM), so the run can abandon the request under way, send
// nothing more, print its recap and end with 128 + the signal's number.
#pragma once

#include <csignal>

#include "common/interrupt.h"

// One at a time.
class scoped_stop_signals {
 public:
  scoped_stop_signals();
  ~scoped_stop_signals();  // the handling from before
  scoped_stop_signals(const scoped_stop_signals&) = delete;
  scoped_stop_signals& operator=(const scoped_stop_signals&) = delete;

 private:
  interrupt_watch watch_;
};

// The first stop signal caught since the handlers went in (and still
// after they went out), or 0.
int stop_signal();
