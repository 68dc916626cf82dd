// Starting, watching and stopping the sandbox child. Only the child's own
// pid is ever signalled.
#include "support/sandbox_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#include "support/subprocess.h"

extern char** environ;

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// The time-out message in start() spells out this limit and has to change with it. The grace
// period applies once after SIGTERM and again after SIGKILL, so stopping can take about 20 s.
constexpr auto start_limit = std::chrono::seconds(10);
constexpr auto stop_grace = std::chrono::seconds(10);

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Reaps `pid` if it has ended by `deadline`; true when it has.
bool reaped_by(pid_t pid, steady_clock::time_point deadline) {
  // The child is polled before the clock is read, so even a deadline already past gets one try.
  // ECHILD counts as ended, since there is then no such child left to wait for.
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno == ECHILD)) return true;
    if (steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(milliseconds(20));
  }
}

// Returns the child's pid, or -1 when it cannot be started. posix_spawn does not search PATH, so
// the first argument must be the program's path.
pid_t spawn(const std::vector<std::string>& arguments, const std::string& output_path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // This must follow the opening of stdout: stderr then shares the same open file, and both
  // streams land in one log without overwriting each other.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  // The sandbox waits for SIGTERM itself; it must not inherit a test's mask.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGINT);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  // argv holds pointers into these copies, so `storage` must neither change nor go away before
  // posix_spawn returns.
  std::vector<std::string> storage = arguments;
  std::vector<char*> argv;
  for (std::string& argument : storage) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0) pid = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

}  // namespace

std::expected<sandbox_process, std::string> sandbox_process::start(const sandbox_settings& settings) {
  const std::string base = (std::filesystem::temp_directory_path() / "o2t-sandbox-XXXXXX").string();
  // mkdtemp writes the final name over the X characters, so it needs a writable buffer ending in a
  // null byte.
  std::vector<char> pattern(base.begin(), base.end());
  pattern.push_back('\0');
  if (mkdtemp(pattern.data()) == nullptr) return std::unexpected(std::string("mkdtemp: ") + std::strerror(errno));

  // From here on each early return destroys this object, and its destructor stops the child, if
  // there is one, and removes the directory.
  sandbox_process sandbox;
  sandbox.state_dir_ = pattern.data();
  sandbox.ca_file_ = sandbox.state_dir_ + "/ca.pem";
  sandbox.control_peer_.pinned_key_file = sandbox.state_dir_ + "/server-key.pem";
  sandbox.base_path_ = settings.base_path;

  std::vector<std::string> arguments = {built_program("telmaro-sandbox"),
                                        "--state-dir", sandbox.state_dir_,
                                        "--port", std::to_string(settings.port),
                                        "--cert", settings.cert,
                                        "--lifetime", std::to_string(settings.lifetime_seconds),
                                        "--exit-with-parent"};
  // An empty setting adds no option at all, rather than an option with an empty value.
  if (!settings.base_path.empty()) arguments.insert(arguments.end(), {"--base-path", settings.base_path});
  if (!settings.tls_min.empty()) arguments.insert(arguments.end(), {"--tls-min", settings.tls_min});
  if (!settings.tls_max.empty()) arguments.insert(arguments.end(), {"--tls-max", settings.tls_max});
  const std::string output_path = sandbox.state_dir_ + "/output.log";
  sandbox.pid_ = spawn(arguments, output_path);
  if (sandbox.pid_ < 0) return std::unexpected("cannot start " + arguments[0]);

  const std::filesystem::path port_file = sandbox.state_dir_ + "/port";
  const auto deadline = steady_clock::now() + start_limit;
  // The port file is the sign that the sandbox is listening. Each round also checks whether the
  // child has ended, so a failed start is reported at once instead of after the full limit.
  while (!std::filesystem::exists(port_file)) {
    int status = 0;
    if (waitpid(sandbox.pid_, &status, WNOHANG) == sandbox.pid_) {
      // waitpid has just reaped the child, so its pid may be reused. Clearing it keeps stop() from
      // signalling a stranger. The log is read into the message before the destructor deletes it.
      sandbox.pid_ = -1;
      return std::unexpected("the sandbox ended before it listened: " + read_file(output_path));
    }
    if (steady_clock::now() >= deadline) return std::unexpected("the sandbox did not listen within 10 s");
    std::this_thread::sleep_for(milliseconds(20));
  }
  sandbox.port_ = std::atoi(read_file(port_file).c_str());
  if (sandbox.port_ <= 0) return std::unexpected("the sandbox wrote no port");
  return sandbox;
}

// The assignment calls stop() first, so this relies on the members' default values naming no child
// and no directory.
sandbox_process::sandbox_process(sandbox_process&& other) noexcept { *this = std::move(other); }

sandbox_process& sandbox_process::operator=(sandbox_process&& other) noexcept {
  if (this != &other) {
    // The sandbox held so far is ended before its pid and directory are overwritten; afterwards
    // nothing could reach them.
    stop();
    pid_ = std::exchange(other.pid_, -1);
    // A plain move need not leave the source empty, and a path left there would make the other
    // object's destructor delete a directory now in use here.
    state_dir_ = std::exchange(other.state_dir_, {});
    ca_file_ = std::move(other.ca_file_);
    control_peer_ = std::move(other.control_peer_);
    base_path_ = std::move(other.base_path_);
    port_ = other.port_;
  }
  return *this;
}

sandbox_process::~sandbox_process() { stop(); }

// Can be called repeatedly, as both pid and directory are cleared once dealt with. The child is
// stopped before its directory is removed, so that it does not lose files while running.
void sandbox_process::stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    if (!reaped_by(pid_, steady_clock::now() + stop_grace)) {
      kill(pid_, SIGKILL);
      reaped_by(pid_, steady_clock::now() + stop_grace);
    }
    pid_ = -1;
  }
  if (!state_dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(state_dir_, ignored);
    state_dir_.clear();
  }
}

std::string sandbox_process::base_url(std::string_view host) const {
  return "https://" + std::string(host) + ":" + std::to_string(port_) + base_path_;
}

// Control endpoints sit outside the base path. The fixed address works whatever name the
// certificate carries, because control calls check the pinned key instead.
std::string sandbox_process::control_url(const std::string& endpoint) const {
  return "https://127.0.0.1:" + std::to_string(port_) + "/_sandbox/" + endpoint;
}

// A call that got no reply and a status other than 200 both become errors naming the endpoint, so
// callers only ever parse the body of a 200 reply.
std::expected<std::string, std::string> sandbox_process::control_get(const std::string& endpoint) const {
  const auto reply = https_get(control_url(endpoint), control_peer_);
  if (!reply) return std::unexpected("GET /_sandbox/" + endpoint + ": " + reply.error());
  if (reply->status != 200)
    return std::unexpected("GET /_sandbox/" + endpoint + ": HTTP " + std::to_string(reply->status));
  return reply->body;
}

std::expected<std::vector<logged_request>, std::string> sandbox_process::requests(long after) const {
  const auto body = control_get("requests?after=" + std::to_string(after));
  if (!body) return std::unexpected(body.error());
  return parse_request_log(*body);
}

std::expected<std::string, std::string> sandbox_process::state_json() const { return control_get("state"); }

std::expected<sandbox_connections, std::string> sandbox_process::connections() const {
  const auto body = control_get("connections");
  if (!body) return std::unexpected(body.error());
  return parse_connections(*body);
}

std::expected<void, std::string> sandbox_process::set_fault(std::string_view mode, std::string_view on, long after,
                                                            long times) const {
  // Modes and operation names need no escaping.
  const std::string form = "mode=" + std::string(mode) + "&on=" + std::string(on) +
                           "&after=" + std::to_string(after) + "&times=" + std::to_string(times);
  const auto reply = https_post_form(control_url("fault"), form, control_peer_);
  if (!reply) return std::unexpected("POST /_sandbox/fault: " + reply.error());
  // The reply's body goes into the message here, so a refusal is reported in the sandbox's own
  // words.
  if (reply->status != 200) return std::unexpected("POST /_sandbox/fault: " + reply->body);
  return {};
}

std::expected<void, std::string> sandbox_process::close_connections(long after, long times) const {
  // Both values are decimal numbers, so the form needs no escaping.
  const std::string form = "after=" + std::to_string(after) + "&times=" + std::to_string(times);
  const auto reply = https_post_form(control_url("close_connections"), form, control_peer_);
  if (!reply) return std::unexpected("POST /_sandbox/close_connections: " + reply.error());
  if (reply->status != 200) return std::unexpected("POST /_sandbox/close_connections: " + reply->body);
  return {};
}
