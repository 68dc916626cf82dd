// A console's control events through SetConsoleCtrlHandler, on a thread
// Windows starts for each: the handler only notes the event, as the POSIX
// signal handler does.
#include <windows.h>

#include <atomic>

#include "app/stop_signals.h"

namespace {

std::atomic<int> caught{0};

BOOL WINAPI note_event(DWORD event) {
  int number = 0;
  switch (event) {
    case CTRL_C_EVENT: number = SIGINT; break;
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT: number = SIGTERM; break;
    default: return FALSE;  // log-off and shutdown: Windows' own ending
  }
  int none = 0;
  caught.compare_exchange_strong(none, number);
  // After a close the process ends once this returns: the run gets a
  // moment to print its recap and end with its own status.
  if (event == CTRL_CLOSE_EVENT) Sleep(2000);
  return TRUE;
}

}  // namespace

scoped_stop_signals::scoped_stop_signals() {
  caught = 0;
  SetConsoleCtrlHandler(note_event, TRUE);
}

scoped_stop_signals::~scoped_stop_signals() { SetConsoleCtrlHandler(note_event, FALSE); }

// Windows has no SIGPIPE: a write to a closed pipe fails with
// ERROR_NO_DATA, which console_write_failed reports.
void ignore_broken_pipes() {}

int stop_signal() { return caught.load(); }
