#include "app/credential.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "api/form_encoding.h"
#include "app/texts.h"
#include "common/print_gbk.h"

namespace {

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
  const auto comma = credential.find(',');
  if (credential.empty()) return {};
  if (comma == std::string_view::npos) return "***";
  return std::string(credential.substr(0, comma + 1)) + "***";
}

void hide_token(std::string_view credential) {
  const std::string_view token = token_part(credential);
  hide_in_console(std::string(token));
  const std::string encoded = form_escape(token);
  if (encoded != token) hide_in_console(encoded);
}

std::optional<std::string> read_credential_from_stdin() {
  const bool interactive = isatty(STDIN_FILENO);
  if (interactive) print_gbk(credential_prompt);
  echo_off quiet;
  std::string line;
  bool got_any = false;
  for (;;) {
    char c = 0;
    const ssize_t got = ::read(STDIN_FILENO, &c, 1);  // byte by byte: nothing past the line is taken
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    got_any = true;
    if (c == '\n') break;
    line += c;
  }
  if (quiet.active()) print_gbk("");
  if (!got_any) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}
