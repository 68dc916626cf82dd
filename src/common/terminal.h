// The person at the keyboard, for the credential prompt: the controlling
// terminal and termios on POSIX (terminal_posix.cc), the console and its
// input mode on Windows (terminal_win32.cc).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

// Where a prompt goes: the terminal (/dev/tty) or the console (CONOUT$),
// never standard output, which may be a pipe or a file nobody reads while
// typing. Writes go nowhere when there is none.
class terminal_output {
 public:
  terminal_output();
  ~terminal_output();
  terminal_output(const terminal_output&) = delete;
  terminal_output& operator=(const terminal_output&) = delete;

  // True on a Windows console, which is handed UTF-8 text and shows it as
  // UTF-16; a POSIX terminal gets bytes (console_text encodes them).
  bool takes_unicode() const;
  void write(std::string_view text) const;

 private:
  std::intptr_t handle_;
};

// True when standard input is a terminal or a console.
bool stdin_is_terminal();

// Turns the echo of standard input off for its lifetime, when it is a
// terminal or a console.
class stdin_echo_off {
 public:
  stdin_echo_off();
  ~stdin_echo_off();
  stdin_echo_off(const stdin_echo_off&) = delete;
  stdin_echo_off& operator=(const stdin_echo_off&) = delete;

  bool active() const { return saved_ != nullptr; }

 private:
  struct saved_mode;
  std::unique_ptr<saved_mode> saved_;
};

// Reads one byte of standard input (byte by byte, nothing past a line is
// taken): 1 with the byte, 0 at its end, -1 on an error, with errno EINTR
// when an interrupt (interrupt.h) ended the wait.
int read_stdin_byte(char& byte);
