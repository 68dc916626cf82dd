// SIGINT and SIGTERM through sigaction, without SA_RESTART, so that a
// blocked read returns with EINTR.
#include <signal.h>

#include "common/interrupt.h"

namespace {

// Set inside a signal handler and read by ordinary code, which is what volatile sig_atomic_t is
// for.
volatile sig_atomic_t caught_signal = 0;
void (*current_call_back)(int) = nullptr;
struct sigaction saved_int {};
struct sigaction saved_term {};

extern "C" void note_signal(int signal_number) {
  // Only the first signal is noted: SIGINT followed by SIGTERM leaves SIGINT here, while the
  // call-back still runs for both.
  if (caught_signal == 0) caught_signal = signal_number;
  if (current_call_back) current_call_back(signal_number);
}

}  // namespace

interrupt_watch::interrupt_watch(void (*call_back)(int)) {
  // Note and call-back are set before sigaction installs the handler, so a signal that comes at
  // once finds both ready.
  caught_signal = 0;
  current_call_back = call_back;
  struct sigaction catching {};
  catching.sa_handler = note_signal;
  sigemptyset(&catching.sa_mask);
  catching.sa_flags = 0;
  sigaction(SIGINT, &catching, &saved_int);
  sigaction(SIGTERM, &catching, &saved_term);
}

interrupt_watch::~interrupt_watch() {
  sigaction(SIGINT, &saved_int, nullptr);
  sigaction(SIGTERM, &saved_term, nullptr);
  current_call_back = nullptr;
}

int interrupt_watch::caught() const { return caught_signal; }

int interrupt_caught() { return caught_signal; }

void ignore_broken_pipes() {
  struct sigaction ignoring {};
  ignoring.sa_handler = SIG_IGN;
  sigemptyset(&ignoring.sa_mask);
  sigaction(SIGPIPE, &ignoring, nullptr);
}
