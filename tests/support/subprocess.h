// Runs a program as a child process and collects what it wrote, for tests
// that check the real binaries: standard output as bytes, standard error
// (which must stay empty) and the exit status.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct process_result {
  int exit_status = -1;  // -1 when the process was killed by a signal
  int signal = 0;
  std::string out;
  std::string err;
  bool timed_out = false;
};

// How a child is run. It always starts as a user would start it: default
// dispositions for every signal, none blocked, and in a session of its own,
// so that it has no controlling terminal (and draws no progress line on
// the terminal the tests run from).
struct spawn_options {
  std::optional<std::string> input = std::nullopt;  // fed to standard input; else /dev/null
  std::chrono::milliseconds limit = std::chrono::seconds(60);  // killed after it
  std::function<void(pid_t)> every_200_ms = {};
  // Standard output: a pipe read into process_result::out, unless one of these:
  std::string stdout_path = {};       // a file opened for writing, e.g. /dev/full
  bool stdout_pipe_closed = false;    // a pipe whose reading end is closed before the start
  std::size_t close_stdout_after_lines = 0;  // the pipe's reading end closed after this many lines
};

process_result run_process(const std::string& program, const std::vector<std::string>& arguments,
                           const spawn_options& how);

// Runs `program` with `arguments` (not including argv[0]); `input` is fed to
// standard input when given, else standard input is /dev/null. The child is
// killed after `limit`.
process_result run_process(const std::string& program, const std::vector<std::string>& arguments,
                           std::optional<std::string> input = std::nullopt,
                           std::chrono::milliseconds limit = std::chrono::seconds(60),
                           const std::function<void(pid_t)>& every_200_ms = {});

// After a poll of `fds`: appends what each ready one holds to its sink in
// `sinks`; one at its end is closed off (fd set to -1). Returns how many
// closed.
int drain_ready(std::span<pollfd> fds, std::span<std::string* const> sinks);

// Resident memory of a running process in KiB (VmRSS), or -1.
long resident_kib(pid_t pid);

// Path of a program built in this tree (compiled-in paths, see tests/CMakeLists.txt).
std::string built_program(const std::string& name);

// A path for a scratch file of this test process. Test processes run side
// by side (ctest -j) and share the system's temporary directory, so each
// gets a directory of its own.
std::string scratch_path(const std::string& name);

// Path of a file under the source tree.
std::string source_path(const std::string& relative);

// The lines of `text`, without their line breaks.
std::vector<std::string> split_lines(const std::string& text);

// GBK bytes decoded to UTF-8; fails the calling test on bytes that are not GBK.
std::string gbk_to_utf8(const std::string& gbk);
