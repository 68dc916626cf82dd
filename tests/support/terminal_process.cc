/*
 * Forks a child that has the slave side of a pseudo-terminal as its standard input and controlling
 * terminal, with pipes for its two outputs. The parent keeps the master side: typing writes to it,
 * and waiting and finishing read from it into terminal_. finish comes last and once, since it
 * reaps the child and gives up its pid; the destructor kills a child that was never finished.
 */
#include "support/terminal_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void become_program(const char* slave_name, int out, int err, char** argv) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // An ignored signal stays ignored across exec, and run_process ignores SIGPIPE in this same test
  // process. For SIGKILL and SIGSTOP the call just fails, which does no harm.
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) signal(signal_number, SIG_DFL);
  // Must come before the open below, as only a session leader without a terminal can gain one that
  // way.
  setsid();
  const int slave = open(slave_name, O_RDWR);  // the first terminal a session leader opens becomes its own
  // Ends up as the exit status: 126 for a terminal that cannot be opened, 127 for a program that
  // cannot be run.
  if (slave < 0) _exit(126);
  dup2(slave, STDIN_FILENO);
  dup2(out, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  // Opened without close-on-exec, so the spare descriptor has to be closed by hand.
  if (slave > STDERR_FILENO) close(slave);
  execv(argv[0], argv);
  _exit(127);
}

}  // namespace

terminal_process::terminal_process(const std::string& program, const std::vector<std::string>& arguments) {
  // O_NOCTTY keeps the terminal from becoming the test process's own.
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
    return;
  }
  const std::string slave_name = ptsname(master_);
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "no pipe: " << std::strerror(errno);
    return;
  }
  // Built before the fork, because allocating memory is not async-signal-safe in the child.
  std::vector<std::string> storage{program};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : storage) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) become_program(slave_name.c_str(), out[1], err[1], argv.data());
  // Without this finish would never see the end of the pipes.
  close(out[1]);
  close(err[1]);
  out_ = out[0];
  err_ = err[0];
  if (pid_ < 0) ADD_FAILURE() << "cannot fork: " << std::strerror(errno);
}

terminal_process::~terminal_process() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (const int fd : {master_, out_, err_})
    if (fd >= 0) close(fd);
}

void terminal_process::drain_terminal(int wait_ms) {
  pollfd terminal{master_, POLLIN, 0};
  if (poll(&terminal, 1, wait_ms) <= 0 || !(terminal.revents & POLLIN)) return;
  char buffer[4096];
  const ssize_t got = read(master_, buffer, sizeof buffer);
  if (got > 0) terminal_.append(buffer, static_cast<std::size_t>(got));
}

bool terminal_process::wait_for_terminal(std::string_view text, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // Searches everything since the start, so text that was already read returns at once. Waiting in
  // slices of 50 ms keeps the deadline check frequent.
  while (terminal_.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    drain_terminal(50);
  }
  return true;
}

void terminal_process::type(std::string_view bytes) {
  [[maybe_unused]] const ssize_t written = write(master_, bytes.data(), bytes.size());
}

bool terminal_process::echo_on() const {
  termios settings{};
  // On Linux both sides share one set of settings, so the master shows what the program set on its
  // terminal.
  return tcgetattr(master_, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
}

process_result terminal_process::finish(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The terminal is read on too, so that the program never blocks on it.
  pollfd fds[3] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}, {master_, POLLIN, 0}};
  std::string* sinks[3] = {&result_.out, &result_.err, &terminal_};
  // Counts the two pipes only; the terminal in fds[2] is drained but not waited for.
  int open_streams = 2;
  while (open_streams > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result_.timed_out = true;
      kill(pid_, SIGKILL);
      break;
    }
    if (poll(fds, 3, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    const bool terminal_was_open = fds[2].fd >= 0;
    open_streams -= drain_ready(fds, sinks);
    // drain_ready counted the terminal among the closed ones, so this adds it back: 2 - 1 + 1
    // leaves both pipes awaited.
    if (terminal_was_open && fds[2].fd < 0) ++open_streams;  // a closed terminal is no stream we wait for
  }
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  // Keeps the destructor from signalling a pid that the system may have given to another process.
  pid_ = -1;
  if (WIFEXITED(status)) result_.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result_.signal = WTERMSIG(status);
  return result_;
}
