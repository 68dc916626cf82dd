#include "app/credential.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "api/form_encoding.h"
#include "app/stop_signals.h"
#include "app/texts.h"
#include "common/print_gbk.h"

namespace {

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The part before the first comma, when it is an API ID and so may be shown.
std::string_view shown_id(std::string_view credential) {
  const auto comma = credential.find(',');
  if (comma == std::string_view::npos) return {};
  const std::string_view id = credential.substr(0, comma);
  return all_digits(id) ? id : std::string_view{};
}

void hide_everywhere(std::string_view secret) {
  hide_in_console(std::string(secret));
  const std::string encoded = form_escape(secret);
  if (encoded != secret) hide_in_console(encoded);
}

// The controlling terminal, for the prompt: never standard output, which
// may be a pipe or a file that nobody reads while typing.
class terminal_file {
 public:
  terminal_file() : fd_(::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC)) {}
  ~terminal_file() {
    if (fd_ >= 0) ::close(fd_);
  }
  terminal_file(const terminal_file&) = delete;
  terminal_file& operator=(const terminal_file&) = delete;

  void write_text(std::string_view bytes) const {
    while (fd_ >= 0 && !bytes.empty()) {
      const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
  }

 private:
  int fd_;
};

// Turns terminal echo off for its lifetime.
class echo_off {
 public:
  echo_off() {
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
  }
  ~echo_off() {
    if (active_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
  }
  echo_off(const echo_off&) = delete;
  echo_off& operator=(const echo_off&) = delete;

  bool active() const { return active_; }

 private:
  termios saved_{};
  bool active_ = false;
};

}  // namespace

std::string_view token_part(std::string_view credential) {
  const auto comma = credential.find(',');
  return comma == std::string_view::npos ? credential : credential.substr(comma + 1);
}

std::string shown_credential(std::string_view credential) {
  if (credential.empty()) return {};
  const std::string_view id = shown_id(credential);
  return id.empty() ? "***" : std::string(id) + ",***";
}

void hide_token(std::string_view credential) {
  if (!shown_id(credential).empty()) {
    hide_everywhere(token_part(credential));
    return;
  }
  // No API ID in front: which part is the secret is unknown (a swapped
  // "token,ID" has it first). The whole first, so that it shows as one
  // "***" rather than in pieces; then each part, except an all-digit one,
  // which can only be the ID and would mask every such number in a reply.
  hide_everywhere(credential);
  const auto comma = credential.find(',');
  if (comma == std::string_view::npos) return;
  for (const std::string_view part : {credential.substr(0, comma), credential.substr(comma + 1)})
    if (!all_digits(part)) hide_everywhere(part);
}

credential_input read_credential_from_stdin() {
  const terminal_file terminal;
  credential_input input;
  std::string line;
  bool got_any = false;
  {
    // Ctrl-C or SIGTERM interrupts the read (no SA_RESTART) instead of
    // ending the process with echo still off.
    const scoped_stop_signals waiting;
    // Echo goes off before the prompt shows, so nothing typed at the
    // prompt is ever echoed.
    const echo_off quiet;
    if (isatty(STDIN_FILENO)) {
      std::string prompt;
      append_console_text(prompt, credential_prompt);
      terminal.write_text(prompt);
    }
    for (;;) {
      char c = 0;
      const ssize_t got = ::read(STDIN_FILENO, &c, 1);  // byte by byte: nothing past the line is taken
      if (got < 0 && errno == EINTR && stop_signal() == 0) continue;
      if (got <= 0) break;
      got_any = true;
      if (c == '\n') break;
      line += c;
    }
    // The person's Enter was not echoed; end the prompt's line.
    if (quiet.active()) terminal.write_text("\n");
  }
  input.interrupted_by = stop_signal();
  if (input.interrupted_by != 0 || !got_any) return input;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  input.line = std::move(line);
  return input;
}
