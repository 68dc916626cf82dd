// The one writer to standard output. Every line the tool writes goes
// through print_gbk: held as UTF-8 inside, written as GBK (or as UTF-8
// when the console is switched to it), followed by a line break and
// flushed at once so each reply shows before the next request goes out.
#pragma once

#include <string>
#include <string_view>

enum class console_encoding { gbk, utf8 };

// Chooses how later lines are encoded; GBK unless told otherwise.
void set_console_encoding(console_encoding encoding);

// Writes one line. A failed write or conversion is remembered (see
// console_failed) rather than reported, since there is nowhere to report it.
void print_gbk(std::string_view utf8_text);

// While on, lines collect in memory and go out in large writes (and at
// flush_console): for output that nobody waits on line by line, such as a
// preview. Off, the default, every line is written at once.
void set_console_buffered(bool on);

// Writes out every collected line.
void flush_console();

// From now on, every occurrence of `secret` in a line is written as "***".
// Empty secrets are ignored.
void hide_in_console(std::string secret);

// True once a line could not be converted or written in full.
bool console_failed();

// True once a write to standard output failed or fell short (a closed pipe,
// a full disk): from then on nobody sees what the tool prints.
bool console_write_failed();

// Called before each line (or collected block) goes to standard output and
// after it has gone, so that a status line drawn on the terminal can be
// erased first and drawn again afterwards. Null clears it. Not called for
// captured output.
struct console_line_hook {
  void (*before)() = nullptr;
  void (*after)() = nullptr;
};
void set_console_line_hook(console_line_hook hook);

// `utf8_text` as print_gbk would write it (GBK or UTF-8, secrets masked, a
// character with no GBK form as "?"), without a line break, appended to
// `out`: for text that goes to the terminal instead, such as a prompt. A
// Unicode console (console_output.h, terminal.h) gets UTF-8 whatever the
// encoding.
void append_console_text(std::string& out, std::string_view utf8_text, bool unicode_console = false);

// Sends the lines of its lifetime to a string instead of standard output
// and restores the previous state afterwards. Used by tests.
class scoped_console_capture {
 public:
  scoped_console_capture();
  ~scoped_console_capture();
  scoped_console_capture(const scoped_console_capture&) = delete;
  scoped_console_capture& operator=(const scoped_console_capture&) = delete;

  // The bytes written so far, as they would have reached the console.
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
  std::string* previous_;
  console_encoding previous_encoding_;
  bool previous_failed_;
  bool previous_write_failed_;
  std::size_t previous_secret_count_;
  bool previous_buffered_;
};
