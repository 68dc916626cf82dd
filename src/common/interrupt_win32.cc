// A console's control events through SetConsoleCtrlHandler. Windows runs
// the handler on a thread of its own, so the note is atomic.
#include <windows.h>

#include <atomic>

#include "common/interrupt.h"

namespace {

std::atomic<int> caught_signal{0};
std::atomic<void (*)(int)> current_call_back{nullptr};
// The thread that made the watch, whose blocking read of standard input an
// interrupt cancels (a console read does not always return by itself).
std::atomic<HANDLE> watching_thread{nullptr};

BOOL WINAPI note_event(DWORD event) {
  int signal_number = 0;
  switch (event) {
    case CTRL_C_EVENT: signal_number = SIGINT; break;
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT: signal_number = SIGTERM; break;
    default: return FALSE;  // log-off and shutdown: Windows' own ending
  }
  int none = 0;
  caught_signal.compare_exchange_strong(none, signal_number);
  if (const auto call_back = current_call_back.load()) call_back(signal_number);
  if (const HANDLE thread = watching_thread.load()) CancelSynchronousIo(thread);
  // After a close the process ends once this returns: the main thread
  // gets a moment to restore the console and end with its own status.
  if (event == CTRL_CLOSE_EVENT) Sleep(2000);
  return TRUE;
}

}  // namespace


interrupt_watch::interrupt_watch(void (*call_back)(int)) {
  caught_signal = 0;
  current_call_back = call_back;
  HANDLE thread = nullptr;
  if (DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread, 0, FALSE,
                      DUPLICATE_SAME_ACCESS))
    watching_thread = thread;
  SetConsoleCtrlHandler(note_event, TRUE);
}

interrupt_watch::~interrupt_watch() {
  SetConsoleCtrlHandler(note_event, FALSE);
  current_call_back = nullptr;
  if (const HANDLE thread = watching_thread.exchange(nullptr)) CloseHandle(thread);
}

int interrupt_watch::caught() const { return caught_signal.load(); }

int interrupt_caught() { return caught_signal.load(); }

void ignore_broken_pipes() {}
