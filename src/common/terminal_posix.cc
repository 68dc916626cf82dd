#include <fcntl.h>
#include <termios.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "common/interrupt.h"
#include "common/terminal.h"

terminal_output::terminal_output() : handle_(::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC)) {}

terminal_output::~terminal_output() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

bool terminal_output::takes_unicode() const { return false; }

void terminal_output::write(std::string_view bytes) const {
  while (handle_ >= 0 && !bytes.empty()) {
    const ssize_t written = ::write(static_cast<int>(handle_), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

bool stdin_is_terminal() { return isatty(STDIN_FILENO) != 0; }

struct stdin_echo_off::saved_mode {
  termios mode;
};

stdin_echo_off::stdin_echo_off() {
  termios saved{};
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0) return;
  termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0) saved_ = std::make_unique<saved_mode>(saved);
}

stdin_echo_off::~stdin_echo_off() {
  if (saved_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_->mode);
}

int read_stdin_byte(char& byte) {
  // A signal that comes between two reads (the credential is read a byte
  // at a time) interrupts no read: each wait is short and looks at the
  // note first, so Ctrl-C is never left waiting for the next key.
  for (;;) {
    if (interrupt_caught() != 0) {
      errno = EINTR;
      return -1;
    }
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&input, 1, 100);
    if (ready < 0 && errno != EINTR) return -1;
    if (ready <= 0) continue;
    const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    return got < 0 ? -1 : static_cast<int>(got);
  }
}
