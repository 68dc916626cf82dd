/*
 * Starts a child with its output streams on pipes, reads them in one poll loop until both end or
 * the time limit passes, then reaps the child and records how it ended. The reading step,
 * drain_ready, stands apart because terminal_process::finish uses it too. The other functions are
 * small helpers for tests: memory use, paths and text. Problems of the harness itself are reported
 * as failures of the running test. Starting a child also sets SIGPIPE to ignored for the whole
 * test process.
 */
#include "support/subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/iconv_handle.h"

extern char** environ;

namespace {

// Owns both ends of a pipe. An end is -1 once closed or if it was never opened, so closing it
// again does nothing and the destructor can follow any early close.
struct pipe_pair {
  int fds[2] = {-1, -1};
  pipe_pair() {
    // Close-on-exec keeps these descriptors out of the child; the copies that dup2 makes on 0, 1
    // and 2 do not carry the flag and stay open.
    if (pipe2(fds, O_CLOEXEC) != 0) fds[0] = fds[1] = -1;
  }
  ~pipe_pair() {
    close_read();
    close_write();
  }
  void close_read() {
    if (fds[0] >= 0) ::close(fds[0]);
    fds[0] = -1;
  }
  void close_write() {
    if (fds[1] >= 0) ::close(fds[1]);
    fds[1] = -1;
  }
};

}  // namespace

process_result run_process(const std::string& program, const std::vector<std::string>& arguments,
                           std::optional<std::string> input, std::chrono::milliseconds limit,
                           const std::function<void(pid_t)>& every_200_ms) {
  return run_process(program, arguments, spawn_options{std::move(input), limit, every_200_ms});
}

process_result run_process(const std::string& program, const std::vector<std::string>& arguments,
                           const spawn_options& how) {
  const std::optional<std::string>& input = how.input;
  const std::chrono::milliseconds limit = how.limit;
  const std::function<void(pid_t)>& every_200_ms = how.every_200_ms;
  process_result result;
  pipe_pair out, err, in;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The file is opened without O_CREAT, so it must exist already. The output pipe is then left
  // without a writer, reports its end at the first poll, and result.out stays empty.
  if (!how.stdout_path.empty())
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, how.stdout_path.c_str(), O_WRONLY, 0);
  else
    posix_spawn_file_actions_adddup2(&actions, out.fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.fds[1], STDERR_FILENO);
  if (input)
    posix_spawn_file_actions_adddup2(&actions, in.fds[0], STDIN_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

  // argv holds pointers into these strings, so storage must not change or go away between the loop
  // below and posix_spawn.
  std::vector<std::string> storage{program};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : storage) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The test process ignores SIGPIPE (see below); a child must not inherit
  // that, nor any other disposition or mask of the test runner's.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  // The two signal sets above take effect only through their flags here.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);
  // Written to only when input is given; the child may be gone by then.
  signal(SIGPIPE, SIG_IGN);
  // Done before the start, so that even the child's very first write finds no reader; closing it
  // afterwards would be a race.
  if (how.stdout_pipe_closed) out.close_read();

  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns the error number instead of setting errno. The result then keeps its
  // defaults, exit status -1 and signal 0.
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(spawned);
    return result;
  }
  // While the parent still held these write ends, the pipes would never report their end and the
  // loop would run to the deadline.
  out.close_write();
  err.close_write();
  in.close_read();
  if (input) {
    // Small inputs only: written at once, then closed so the child sees EOF.
    [[maybe_unused]] const ssize_t written = ::write(in.fds[1], input->data(), input->size());
  }
  in.close_write();

  const auto deadline = std::chrono::steady_clock::now() + limit;
  auto next_sample = std::chrono::steady_clock::now();
  pollfd fds[2] = {{out.fds[0], POLLIN, 0}, {err.fds[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_streams = 2;
  // poll skips a negative descriptor, so here standard error alone keeps the loop going.
  if (fds[0].fd < 0) --open_streams;  // not a pipe, or closed before the start
  while (open_streams > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      // What was read so far is kept. The child is still reaped below, which normally gives signal
      // SIGKILL and exit status -1.
      result.timed_out = true;
      kill(pid, SIGKILL);
      break;
    }
    // With a sampler the wait is cut to 200 ms, or less near the deadline: with 50 ms left it
    // waits 50.
    const int wait_ms = every_200_ms ? std::min<int>(200, static_cast<int>(left.count())) : static_cast<int>(left.count());
    const int ready = poll(fds, 2, wait_ms);
    if (ready < 0 && errno != EINTR) break;
    if (every_200_ms) {
      const auto now = std::chrono::steady_clock::now();
      // poll returns early whenever output arrives, so the clock decides; otherwise a talkative
      // child would be sampled far more often.
      if (now >= next_sample) {
        every_200_ms(pid);
        next_sample = now + std::chrono::milliseconds(200);
      }
    }
    open_streams -= drain_ready(fds, sinks);
    // Counts the line breaks of all output so far. A single read may bring many lines, so
    // result.out can hold more than the number asked for.
    if (how.close_stdout_after_lines > 0 && fds[0].fd >= 0 &&
        static_cast<std::size_t>(std::count(result.out.begin(), result.out.end(), '\n')) >=
            how.close_stdout_after_lines) {
      out.close_read();
      fds[0].fd = -1;
      --open_streams;
    }
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

// Does one read of at most 64 KiB per ready descriptor, so the caller polls again for the rest.
// fds and sinks run in parallel, index by index.
int drain_ready(std::span<pollfd> fds, std::span<std::string* const> sinks) {
  int closed = 0;
  for (std::size_t i = 0; i < fds.size(); ++i) {
    // A pipe whose writer has gone may report POLLHUP without POLLIN, and only a read that returns
    // 0 then marks its end.
    if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char buffer[65536];
    const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
    if (got > 0) {
      sinks[i]->append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      // Takes the entry out of later polls but does not close the descriptor, which stays with its
      // owner. A read error counts as the end too: on Linux a pseudo-terminal's master gives EIO
      // once the other side is closed.
      fds[i].fd = -1;
      ++closed;
    }
  }
  return closed;
}

long resident_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  // The 6 skips "VmRSS:"; atol passes over the blanks and stops at the unit, so "VmRSS:  5120 kB"
  // gives 5120. A process that has gone has no such file, which leads to -1.
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

std::string built_program(const std::string& name) { return std::string(O2T_BINARY_DIR) + "/" + name; }

std::string scratch_path(const std::string& name) {
  // Set up once, at the first call, so later calls in this process share the directory.
  static const std::string directory = [] {
    const std::string path = testing::TempDir() + "/o2t-tests-" + std::to_string(getpid());
    std::filesystem::create_directories(path);
    return path;
  }();
  return directory + "/" + name;
}

std::string source_path(const std::string& relative) { return std::string(O2T_SOURCE_DIR) + "/" + relative; }

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    // Without a further line break end is npos, and substr cuts the huge length to what is left.
    // "a\n\nb\n" gives "a", "" and "b": a final break adds no empty line.
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

std::string gbk_to_utf8(const std::string& gbk) {
  iconv_handle converter("UTF-8", "GBK");
  if (!converter) {
    ADD_FAILURE() << "no GBK converter";
    return {};
  }
  // One GBK byte stays one byte and a pair becomes at most three, so twice the input is enough.
  std::string out(gbk.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(gbk.data());
  std::size_t in_left = gbk.size();
  char* out_ptr = out.data();
  std::size_t out_left = out.size();
  // in_left counts the bytes not yet converted: 4 left of 10 puts the fault at byte 6.
  if (iconv(converter.get(), &in, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1)) {
    ADD_FAILURE() << "output is not GBK at byte " << (gbk.size() - in_left);
    return {};
  }
  out.resize(out.size() - out_left);
  return out;
}
