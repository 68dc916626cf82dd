#include "app/progress_line.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "app/texts.h"
#include "common/print_gbk.h"
#include "common/utf8.h"

namespace {

using clock = std::chrono::steady_clock;

// At most this often, so that drawing never costs the run time.
constexpr auto redraw_interval = std::chrono::milliseconds(100);
// A reply awaited for less than this is not worth mentioning.
constexpr double waiting_shown_after_seconds = 1.0;
constexpr std::string_view erase_line = "\r\033[K";

struct terminal_state {
  int fd = -1;
  bool drawn = false;
  std::size_t total = 0;
  std::size_t done = 0;
  double waiting_seconds = -1;
  clock::time_point started;
  clock::time_point last_draw;
  std::string bytes;  // reused for every draw
};

terminal_state terminal;

bool write_terminal(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(terminal.fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// A terminal that cannot be written is given up, silently: the status
// line is a help, never a reason to stop.
void give_up() {
  ::close(terminal.fd);
  terminal.fd = -1;
  terminal.drawn = false;
  set_console_line_hook({});
}

void erase() {
  if (terminal.fd < 0 || !terminal.drawn) return;
  terminal.drawn = false;
  if (!write_terminal(erase_line)) give_up();
}

// Columns the text takes: a character outside ASCII is taken as two wide,
// as CJK characters are.
std::string fitted(std::string_view text, std::size_t columns) {
  std::string out;
  std::size_t used = 0;
  for (std::string_view rest = text; !rest.empty();) {
    const std::size_t length = std::max<std::size_t>(utf8_char_length(rest), 1);
    const std::size_t wide = length == 1 ? 1 : 2;
    if (used + wide > columns) break;
    used += wide;
    out.append(rest.substr(0, length));
    rest.remove_prefix(length);
  }
  return out;
}

void draw() {
  if (terminal.fd < 0) return;
  const auto now = clock::now();
  const long elapsed = static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(now - terminal.started).count());
  long left = -1;
  if (terminal.done > 0) {
    const double per_record = std::chrono::duration<double>(now - terminal.started).count() /
                              static_cast<double>(terminal.done);
    left = static_cast<long>(per_record * static_cast<double>(terminal.total - terminal.done) + 0.5);
  }
  const long waiting = terminal.waiting_seconds >= waiting_shown_after_seconds
                           ? static_cast<long>(terminal.waiting_seconds)
                           : -1;
  winsize size{};
  std::size_t columns = 80;
  if (::ioctl(terminal.fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) columns = size.ws_col;
  // One column short of the width, or the terminal wraps and \r no longer
  // reaches the start of the line.
  const std::string text =
      fitted(progress_text(terminal.done, terminal.total, elapsed, left, waiting), columns > 1 ? columns - 1 : 0);
  terminal.bytes.assign(erase_line);
  append_console_text(terminal.bytes, text);
  terminal.last_draw = now;
  terminal.drawn = true;
  if (!write_terminal(terminal.bytes)) give_up();
}

void draw_when_due() {
  if (terminal.fd >= 0 && clock::now() - terminal.last_draw >= redraw_interval) draw();
}

}  // namespace

progress_line::progress_line(std::size_t total_records) {
  terminal = {};
  terminal.total = total_records;
  terminal.started = clock::now();
  terminal.last_draw = terminal.started - redraw_interval;
  const int fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  if (!::isatty(fd)) {
    ::close(fd);
    return;
  }
  terminal.fd = fd;
  // Lines that go to a file or a pipe do not cross the status line; only
  // on the terminal itself must it make way for them.
  if (::isatty(STDOUT_FILENO)) set_console_line_hook({erase, draw_when_due});
}

progress_line::~progress_line() {
  finish();
}

void progress_line::record_done() {
  ++terminal.done;
  terminal.waiting_seconds = -1;
  draw_when_due();
}

void progress_line::waiting(double seconds) {
  terminal.waiting_seconds = seconds;
  draw_when_due();
}

void progress_line::finish() {
  if (terminal.fd < 0) return;
  erase();
  set_console_line_hook({});
  ::close(terminal.fd);
  terminal.fd = -1;
}
