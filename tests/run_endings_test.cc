// How whole runs end when something other than the workbook stops them:
// the service going away, SIGINT or SIGTERM while a reply is awaited,
// standard output that cannot be written, and a real terminal (a
// pseudo-terminal) with its progress line and Ctrl-C. The tool runs as a
// user would start it: default signal dispositions, its own session.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "app/texts.h"
#include "common/gbk.h"
#include "support/export_writer.h"
#include "support/sandbox_process.h"
#include "support/subprocess.h"

namespace {

constexpr const char* credential = "12345,endings-token-8a3e";

std::string export_of(std::size_t records) {
  std::vector<std::vector<cell_value>> rows{export_header()};
  for (std::size_t i = 0; i < records; ++i)
    rows.push_back(record_row(std::string("h") + std::to_string(i + 1), std::string("A"), 600.0,
                              std::string("192.0.2.") + std::to_string(i + 1), {}, 0.0));
  return write_xlsx("endings-" + std::to_string(records) + ".xlsx", {{"S", rows}});
}

sandbox_process start_sandbox() {
  auto sandbox = sandbox_process::start();
  if (!sandbox) {
    ADD_FAILURE() << sandbox.error();
    std::abort();
  }
  return std::move(*sandbox);
}

std::vector<std::string> tool_arguments(const sandbox_process& sandbox, const std::string& path) {
  return {sandbox.base_url(), sandbox.ca_file(), "-t", credential, "-d", "example.com", "-f", path};
}

std::size_t logged_count(const sandbox_process& sandbox) {
  const auto requests = sandbox.requests();
  return requests ? requests->size() : 0;
}

// True once a request that got the stall fault has reached the sandbox.
bool stalled(const sandbox_process& sandbox) {
  const auto requests = sandbox.requests();
  if (!requests) return false;
  for (const logged_request& request : *requests)
    if (request.fault == "stall") return true;
  return false;
}

std::string host_line(std::size_t row, std::size_t host) {
  return "\t工作表“S”第" + std::to_string(row) + "行: 主机记录 h" + std::to_string(host) + ", 类型 A, 线路 默认, 记录值 192.0.2." +
         std::to_string(host);
}

bool has_line(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace

TEST(run_endings, service_gone_in_the_middle_ends_the_run_within_seconds) {
  sandbox_process sandbox = start_sandbox();
  // The fourth record waits for a reply that never comes; the sandbox is
  // stopped meanwhile, so every later row would find nobody to talk to.
  ASSERT_TRUE(sandbox.set_fault("stall", "Record.Create", 3));
  const std::string path = export_of(40);
  bool stopped = false;
  const auto started = std::chrono::steady_clock::now();
  const process_result result =
      run_process(built_program("o2t_run_against"), tool_arguments(sandbox, path),
                  spawn_options{.limit = std::chrono::seconds(60), .every_200_ms = [&](pid_t) {
                                  if (!stopped && stalled(sandbox)) {
                                    sandbox.stop();
                                    stopped = true;
                                  }
                                }});
  // One row tried a few times (1 + 2 + 4 s of waits), not forty.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
  ASSERT_TRUE(stopped);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err, "");
  const std::vector<std::string> lines = split_lines(gbk_to_utf8(result.out));
  // The sandbox answers its stalled request as it stops. The next row's
  // connection, opened while that reply was awaited, may have been taken by
  // the stopping sandbox and closed without a reply: that row is then
  // unknown, and the stop comes one row later.
  const bool next_row_unknown =
      has_line(lines, recap_counts_line({.sent = 6, .succeeded = 4, .refused = 1, .unknown = 1, .not_sent = 35}));
  const std::size_t stop_row = next_row_unknown ? 7 : 6;
  EXPECT_TRUE(next_row_unknown ||
              has_line(lines, recap_counts_line({.sent = 5, .succeeded = 4, .refused = 1, .not_sent = 36})))
      << gbk_to_utf8(result.out);
  EXPECT_TRUE(has_line(lines, host_line(5, 4)));
  EXPECT_TRUE(has_line(lines, recap_not_sent_heading(next_row_unknown ? 35 : 36)));
  EXPECT_EQ(lines.back(), host_line(41, 40));
  bool said_stopped = false;
  const std::string stopped_at = "Error: 工作表“S”第" + std::to_string(stop_row) + "行的记录请求没有发出（无法连接到服务器：";
  for (const std::string& line : lines)
    said_stopped = said_stopped || (line.starts_with(stopped_at) && line.ends_with("），已停止，这一行和后面的记录都没有发送"));
  EXPECT_TRUE(said_stopped) << gbk_to_utf8(result.out);
}

TEST(run_endings, a_stop_signal_abandons_the_awaited_reply_and_sends_nothing_more) {
  for (const int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal_number));
    sandbox_process sandbox = start_sandbox();
    ASSERT_TRUE(sandbox.set_fault("stall", "Record.Create", 1));
    bool signalled = false;
    std::chrono::steady_clock::time_point signalled_at;
    const process_result result =
        run_process(built_program("o2t_run_against"), tool_arguments(sandbox, export_of(5)),
                    spawn_options{.every_200_ms = [&](pid_t pid) {
                      if (!signalled && stalled(sandbox)) {
                        kill(pid, signal_number);
                        signalled = true;
                        signalled_at = std::chrono::steady_clock::now();
                      }
                    }});
    ASSERT_TRUE(signalled);
    // At once, not when the request would time out.
    EXPECT_LT(std::chrono::steady_clock::now() - signalled_at, std::chrono::seconds(3));
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_status, 128 + signal_number);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(logged_count(sandbox), 3u) << "a request went out after the signal";
    const std::vector<std::string> lines = split_lines(gbk_to_utf8(result.out));
    const std::vector<std::string> ending = {
        signal_stop_message(signal_number),
        recap_counts_line({.sent = 3, .succeeded = 2, .unknown = 1, .not_sent = 3}),
        recap_unknown_heading(1),
        host_line(3, 2),
        recap_not_sent_heading(3),
        host_line(4, 3),
        host_line(5, 4),
        host_line(6, 5),
    };
    ASSERT_EQ(lines.size(), 2 + ending.size()) << gbk_to_utf8(result.out);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()), ending);
  }
}

TEST(run_endings, output_that_cannot_be_written_stops_the_run_before_the_next_request) {
  const std::string path = export_of(20);
  struct row {
    const char* label;
    spawn_options how;
    std::size_t most_requests;  // that may reach the service
  } rows[] = {
      // Every write fails: the domain's reply is the first that nobody sees.
      {"a full device", {.stdout_path = "/dev/full"}, 1},
      {"a pipe closed before the start", {.stdout_pipe_closed = true}, 1},
      // The reader leaves after one line, as `| head -1` does; the tool
      // learns it at its next write, at the latest the reply after.
      {"a pipe closed after one line", {.close_stdout_after_lines = 1}, 20},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    sandbox_process sandbox = start_sandbox();
    const process_result result = run_process(built_program("o2t_run_against"), tool_arguments(sandbox, path), r.how);
    EXPECT_EQ(result.signal, 0) << "died by a signal";
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, "");
    const std::size_t sent = logged_count(sandbox);
    EXPECT_GE(sent, 1u);
    EXPECT_LE(sent, r.most_requests);
  }
}

namespace {

struct terminal_run {
  int exit_status = -1;
  int signal = 0;
  std::string terminal;  // what the tool wrote to the pseudo-terminal
  std::string out;       // what it wrote to standard output, a pipe
};

// Runs the tool with a pseudo-terminal as its controlling terminal (and
// standard input and error) and standard output a pipe. `on_terminal` is
// called with the terminal's master side and what it showed so far, every
// time more arrives; it may write to it (Ctrl-C is "\x03").
terminal_run run_on_terminal(const std::vector<std::string>& arguments,
                             const std::function<void(int master, const std::string& shown)>& on_terminal,
                             bool output_on_terminal = false) {
  terminal_run result;
  int out_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe2";
    return result;
  }
  std::vector<std::string> storage{built_program("o2t_run_against")};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : storage) argv.push_back(a.data());
  argv.push_back(nullptr);

  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) {
    ADD_FAILURE() << "forkpty: " << std::strerror(errno);
    return result;
  }
  if (pid == 0) {
    // Only async-signal-safe calls: the test process may have threads.
    for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (!output_on_terminal) dup2(out_pipe[1], STDOUT_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  ::close(out_pipe[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  pollfd fds[2] = {{master, POLLIN, 0}, {out_pipe[0], POLLIN, 0}};
  while ((fds[0].fd >= 0 || fds[1].fd >= 0) && std::chrono::steady_clock::now() < deadline) {
    if (poll(fds, 2, 200) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got <= 0) {
        fds[i].fd = -1;  // EIO on the master once the child is gone
        continue;
      }
      (i == 0 ? result.terminal : result.out).append(buffer, static_cast<std::size_t>(got));
      if (i == 0) on_terminal(master, result.terminal);
    }
  }
  int status = 0;
  if (std::chrono::steady_clock::now() >= deadline) kill(pid, SIGKILL);
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ::close(master);
  ::close(out_pipe[0]);
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

std::string gbk(std::string_view text) { return *to_gbk(text); }

}  // namespace

TEST(run_endings, progress_line_is_drawn_on_the_terminal_and_never_in_standard_output) {
  sandbox_process sandbox = start_sandbox();
  const terminal_run run = run_on_terminal(tool_arguments(sandbox, export_of(30)), [](int, const std::string&) {});
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_NE(run.terminal.find(gbk("已处理 ")), std::string::npos) << run.terminal;
  EXPECT_NE(run.terminal.find("\r\033[K"), std::string::npos);
  EXPECT_TRUE(run.terminal.ends_with("\r\033[K")) << "the line was left on the terminal";
  // Standard output holds exactly the lines of a run without a terminal.
  EXPECT_EQ(run.out.find_first_of("\r\033"), std::string::npos);
  const std::vector<std::string> lines = split_lines(gbk_to_utf8(run.out));
  ASSERT_EQ(lines.size(), 31u + 3u + 2u);
  EXPECT_EQ(lines.back(), recap_all_succeeded_line(31));
}

TEST(run_endings, ctrl_c_on_the_terminal_while_a_reply_stalls) {
  sandbox_process sandbox = start_sandbox();
  ASSERT_TRUE(sandbox.set_fault("stall", "Record.Create", 2));
  bool interrupted = false;
  // Ctrl-C once the progress line says a reply has been awaited.
  const std::string waiting = gbk("已等待回复");
  const terminal_run run = run_on_terminal(tool_arguments(sandbox, export_of(6)), [&](int master, const std::string& shown) {
    if (!interrupted && shown.find(waiting) != std::string::npos) {
      interrupted = ::write(master, "\x03", 1) == 1;
    }
  });
  ASSERT_TRUE(interrupted) << run.terminal;
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_status, 130);
  EXPECT_EQ(logged_count(sandbox), 4u);
  EXPECT_TRUE(run.terminal.ends_with("\r\033[K")) << "the line was left on the terminal";
  EXPECT_EQ(run.out.find_first_of("\r\033"), std::string::npos);
  const std::vector<std::string> lines = split_lines(gbk_to_utf8(run.out));
  EXPECT_TRUE(has_line(lines, signal_stop_message(SIGINT)));
  EXPECT_TRUE(has_line(lines, recap_counts_line({.sent = 4, .succeeded = 3, .unknown = 1, .not_sent = 3})))
      << gbk_to_utf8(run.out);
}

namespace {

// The terminal's bytes without the status line: every draw ("\r\e[K" and
// its text) up to the erase that follows it, and that erase.
std::string without_status_line(const std::string& shown) {
  constexpr std::string_view erase = "\r\033[K";
  std::string out;
  for (std::size_t at = 0; at < shown.size();) {
    const std::size_t next = shown.find(erase, at);
    out += shown.substr(at, next - at);
    if (next == std::string::npos) break;
    at = next + erase.size();
    // A draw's text runs to the next erase; a lone erase is followed by a line.
    const std::size_t following = shown.find(erase, at);
    const std::size_t line_break = shown.find('\n', at);
    if (following != std::string::npos && (line_break == std::string::npos || following < line_break)) at = following;
  }
  std::string lines;
  for (std::size_t i = 0; i < out.size(); ++i)
    if (!(out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n')) lines += out[i];
  return lines;
}

}  // namespace

TEST(run_endings, on_the_terminal_the_status_line_makes_way_for_every_line) {
  sandbox_process sandbox = start_sandbox();
  const std::string path = export_of(30);
  const terminal_run run = run_on_terminal(tool_arguments(sandbox, path), [](int, const std::string&) {}, true);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_NE(run.terminal.find(gbk("已处理 ")), std::string::npos);
  // Take the status line away and what is left is the run's own lines,
  // none of them cut or run into another.
  sandbox_process plain_sandbox = start_sandbox();
  const process_result plain = run_process(built_program("o2t_run_against"), tool_arguments(plain_sandbox, path));
  EXPECT_EQ(without_status_line(run.terminal), plain.out);
}
