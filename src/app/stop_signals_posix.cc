#include "app/stop_signals.h"

namespace {

volatile std::sig_atomic_t caught = 0;
struct sigaction previous_int {}, previous_term {};

void note_signal(int number) {
  if (caught == 0) caught = number;
}

}  // namespace

scoped_stop_signals::scoped_stop_signals() {
  caught = 0;
  struct sigaction noting {};
  noting.sa_handler = note_signal;
  sigemptyset(&noting.sa_mask);
  // No SA_RESTART: a wait in poll() or a write returns at once with EINTR,
  // and the loop around it looks at the flag.
  noting.sa_flags = 0;
  sigaction(SIGINT, &noting, &previous_int);
  sigaction(SIGTERM, &noting, &previous_term);
}

scoped_stop_signals::~scoped_stop_signals() {
  sigaction(SIGINT, &previous_int, nullptr);
  sigaction(SIGTERM, &previous_term, nullptr);
}

void ignore_broken_pipes() {
  struct sigaction ignoring {};
  ignoring.sa_handler = SIG_IGN;
  sigemptyset(&ignoring.sa_mask);
  sigaction(SIGPIPE, &ignoring, nullptr);
}

int stop_signal() { return caught; }
