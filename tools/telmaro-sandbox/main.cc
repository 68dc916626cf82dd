// telmaro-sandbox: a stand-in for the telmaro DNS API on loopback, for
// tests and the demo. Makes a throwaway CA, serves HTTPS on 127.0.0.1,
// announces itself through files in the state directory (ca.pem and
// server-key.pem, the server's public key for clients that pin it whatever
// its certificate, then port once it listens) and stops after its lifetime
// or on SIGTERM/SIGINT.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "telmaro-sandbox/sandbox_options.h"
#include "telmaro-sandbox/sandbox_server.h"
#include "telmaro-sandbox/throwaway_pki.h"

namespace {

int fail(const std::string& what) {
  std::fprintf(stderr, "telmaro-sandbox: %s\n", what.c_str());
  return 1;
}

// Written under a temporary name and renamed, so a reader never sees part.
bool write_file(const std::filesystem::path& path, const std::string& text) {
  const std::filesystem::path temporary = path.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return false;
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  return !error;
}

// Blocks until SIGTERM or SIGINT arrives or `seconds` have passed; the
// signals are blocked in every thread, so only this wait receives them.
void wait_for_stop(const sigset_t& stop_signals, int seconds) {
  timespec deadline;
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += seconds;
  for (;;) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    long left_ns = (deadline.tv_sec - now.tv_sec) * 1'000'000'000L + (deadline.tv_nsec - now.tv_nsec);
    if (left_ns <= 0) return;
    const timespec left{left_ns / 1'000'000'000L, left_ns % 1'000'000'000L};
    if (sigtimedwait(&stop_signals, nullptr, &left) >= 0) return;
    if (errno != EINTR && errno != EAGAIN) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = parse_sandbox_options(argc, argv);
  if (!options) {
    std::fprintf(stderr, "telmaro-sandbox: %s\n%s", options.error().c_str(), sandbox_usage);
    return 2;
  }

  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  // A crashed test binary leaves no sandbox behind. The signal follows the
  // end of the thread that started us; a parent gone before this line shows
  // as ppid 1 (unless a subreaper adopted us).
  if (options->exit_with_parent && (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() == 1)) return 0;
  // A client that goes away mid-reply must not end the server.
  signal(SIGPIPE, SIG_IGN);

  const std::filesystem::path state_dir = options->state_dir;
  std::error_code error;
  std::filesystem::create_directories(state_dir, error);
  if (error) return fail("cannot make " + state_dir.string() + ": " + error.message());

  const auto identity = make_server_identity(options->cert);
  if (!identity) return fail(identity.error());
  if (!write_file(state_dir / "ca.pem", identity->ca_pem) ||
      !write_file(state_dir / "server-key.pem", identity->leaf_key_pem))
    return fail("cannot write to " + state_dir.string());

  sandbox_server server(*options, *identity);
  if (!server.setup_error().empty()) return fail(server.setup_error());
  const int port = server.bind(options->port);
  if (port <= 0) return fail("cannot listen on 127.0.0.1:" + std::to_string(options->port));

  std::thread serving([&server] { server.serve(); });
  const bool announced = write_file(state_dir / "port", std::to_string(port) + "\n");
  if (announced) wait_for_stop(stop_signals, options->lifetime_seconds);
  server.stop();
  serving.join();
  return announced ? 0 : fail("cannot write the port file");
}
