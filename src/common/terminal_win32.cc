// The console for the prompt. Its input mode without ENABLE_ECHO_INPUT
// keeps the typed credential from showing; Ctrl-C during the read comes
// through the console's control handler (interrupt_win32.cc).
#include <windows.h>

#include <cerrno>

#include "common/interrupt.h"
#include "common/terminal.h"
#include "common/wide_text.h"

namespace {

HANDLE as_handle(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

terminal_output::terminal_output()
    : handle_(reinterpret_cast<std::intptr_t>(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                          OPEN_EXISTING, 0, nullptr))) {}

terminal_output::~terminal_output() {
  if (as_handle(handle_) != INVALID_HANDLE_VALUE) CloseHandle(as_handle(handle_));
}

bool terminal_output::takes_unicode() const { return true; }

void terminal_output::write(std::string_view text) const {
  const HANDLE handle = as_handle(handle_);
  if (handle == INVALID_HANDLE_VALUE) return;
  const std::wstring wide = utf8_to_wide(text);
  std::wstring_view left = wide;
  while (!left.empty()) {
    DWORD written = 0;
    if (!WriteConsoleW(handle, left.data(), static_cast<DWORD>(left.size()), &written, nullptr) || written == 0)
      return;
    left.remove_prefix(written);
  }
}

bool stdin_is_terminal() { return is_console(GetStdHandle(STD_INPUT_HANDLE)); }

struct stdin_echo_off::saved_mode {
  DWORD mode;
};

stdin_echo_off::stdin_echo_off() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(input, &mode)) return;
  if (SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT))) saved_ = std::make_unique<saved_mode>(mode);
}

stdin_echo_off::~stdin_echo_off() {
  if (saved_) SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), saved_->mode);
}

int read_stdin_byte(char& byte) {
  // An interrupt that came between two reads cancelled none of them.
  if (interrupt_caught() != 0) {
    errno = EINTR;
    return -1;
  }
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD got = 0;
  const BOOL ok = ReadFile(input, &byte, 1, &got, nullptr);
  if (ok && got == 1) return 1;
  if (is_console(input)) {
    // Ctrl-C ends a console read before its handler has run on its own
    // thread: wait a moment for the note, as POSIX's EINTR would carry it.
    for (int waited = 0; waited < 20 && interrupt_caught() == 0; ++waited) Sleep(10);
    if (interrupt_caught() != 0) {
      errno = EINTR;
      return -1;
    }
  }
  if (ok || GetLastError() == ERROR_BROKEN_PIPE) return 0;  // end of input; a closed pipe ends it too
  errno = EIO;
  return -1;
}
