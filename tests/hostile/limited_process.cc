/*
 * Forks a child whose standard output and error go into two pipes, collects both until they close
 * or the time is up, then reaps the child and takes its status and resource usage from the same
 * wait4 call. Everything that allocates is done before the fork, and the child only sets its
 * limit, redirects its streams and executes the program. A pipe or fork that fails gives the
 * default result, with exit status -1 and signal 0.
 */
#include "limited_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "support/subprocess.h"

namespace {

// Owns both ends of a pipe. -1 marks an end that is closed or was never opened, so closing twice
// does no harm and a failed pipe2 shows as a negative read_end().
class pipe_ends {
 public:
  pipe_ends() {
    if (pipe2(fds_, O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
  }
  ~pipe_ends() {
    close_end(0);
    close_end(1);
  }
  pipe_ends(const pipe_ends&) = delete;
  pipe_ends& operator=(const pipe_ends&) = delete;
  int read_end() const { return fds_[0]; }
  int write_end() const { return fds_[1]; }
  void close_end(int which) {
    if (fds_[which] >= 0) ::close(fds_[which]);
    fds_[which] = -1;
  }

 private:
  int fds_[2];
};

double seconds(const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; }

// Only async-signal-safe calls: the test process may have threads.
[[noreturn]] void become_child(const char* program, char* const* argv, int out, int err,
                               std::uint64_t address_space) {
  // The limit survives execv, so it binds the program and not the test process. Status 126 means
  // the set-up failed, 127 that execv did.
  if (address_space > 0) {
    const rlimit cap{address_space, address_space};
    if (setrlimit(RLIMIT_AS, &cap) != 0) _exit(126);
  }
  const int nothing = ::open("/dev/null", O_RDONLY);
  // dup2 clears close-on-exec on the copies, so the three standard streams stay open while the
  // original pipe ends vanish at execv.
  if (nothing < 0 || dup2(nothing, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 ||
      dup2(err, STDERR_FILENO) < 0)
    _exit(126);
  execv(program, argv);
  _exit(127);
}

}  // namespace

limited_result run_limited(const std::string& program, const std::vector<std::string>& arguments,
                           std::uint64_t address_space, std::chrono::seconds limit) {
  limited_result result;
  std::vector<std::string> storage{program};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers lead into `storage`, which must not change from here on.
  for (std::string& argument : storage) argv.push_back(argument.data());
  argv.push_back(nullptr);

  pipe_ends out, err;
  if (out.read_end() < 0 || err.read_end() < 0) return result;
  const pid_t pid = fork();
  if (pid < 0) return result;
  if (pid == 0) become_child(program.c_str(), argv.data(), out.write_end(), err.write_end(), address_space);
  // The parent's write ends must go, or the pipes would never report end of file.
  out.close_end(1);
  err.close_end(1);

  const auto deadline = std::chrono::steady_clock::now() + limit;
  pollfd fds[2] = {{out.read_end(), POLLIN, 0}, {err.read_end(), POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  for (int open_streams = 2; open_streams > 0;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      kill(pid, SIGKILL);
      break;
    }
    if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    open_streams -= drain_ready(fds, sinks);
  }
  int status = 0;
  rusage usage{};
  // Reached after a timeout too, so the killed child is reaped and its usage still reported.
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  result.max_resident_kib = usage.ru_maxrss;
  return result;
}
