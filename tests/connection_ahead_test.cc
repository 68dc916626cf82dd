// The connection opened ahead for the next request, seen from the service:
// still one request a connection and one connection a request, a
// connection that the service closed before its handshake replaced
// without the request going out twice, and after a stop nothing sent and
// nothing left open. Whole runs against the sandbox, and the client alone
// where only the process itself can see its sockets.
#include <dirent.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "api/https_client.h"
#include "support/export_writer.h"
#include "support/sandbox_process.h"
#include "support/subprocess.h"

namespace {

constexpr const char* credential = "12345,ahead-test-token-91ce";

std::vector<cell_value> row_for(int n) {
  return record_row(std::string("h") + std::to_string(n), std::string("A"), 600.0,
                    std::string("203.0.113.") + std::to_string(n), {}, 2.0);
}

sandbox_process start_sandbox(sandbox_settings settings = {}) {
  auto sandbox = sandbox_process::start(settings);
  if (!sandbox) {
    ADD_FAILURE() << sandbox.error();
    std::abort();
  }
  return std::move(*sandbox);
}

process_result run_tool(const sandbox_process& sandbox, const std::string& path, int timeout_seconds = 10,
                        std::string_view host = "127.0.0.1") {
  process_result result = run_process(built_program("o2t_run_against"),
                                      {sandbox.base_url(host), sandbox.ca_file(),
                                       "--timeout=" + std::to_string(timeout_seconds), "-t", credential, "-d",
                                       "example.com", "-f", path});
  EXPECT_EQ(result.err, "");
  EXPECT_FALSE(result.timed_out);
  return result;
}

std::vector<logged_request> logged(const sandbox_process& sandbox) {
  auto requests = sandbox.requests();
  EXPECT_TRUE(requests) << requests.error();
  return requests.value_or(std::vector<logged_request>{});
}

// Connections the tool opened: every one the sandbox accepted but for
// those of the test's own control calls.
long tool_connections(const sandbox_process& sandbox) {
  const auto connections = sandbox.connections();
  EXPECT_TRUE(connections) << connections.error();
  return connections ? connections->others() : -1;
}

void expect_each_form_once_on_its_own_connection(const std::vector<logged_request>& requests) {
  std::set<std::string> bodies;
  std::set<long> connections;
  for (const logged_request& request : requests) {
    EXPECT_TRUE(bodies.insert(request.body).second) << "sent twice: " << request.body;
    EXPECT_TRUE(connections.insert(request.connection).second) << "a second request on " << request.connection;
  }
}

}  // namespace

TEST(connection_ahead, every_request_has_a_connection_and_no_connection_is_left_over) {
  struct row {
    const char* label;
    std::vector<sheet_rows> sheets;
    std::size_t requests;
    std::string_view host;
  };
  const row rows[] = {
      {"one sheet", {{"S", {export_header(), row_for(1), row_for(2), row_for(3), row_for(4)}}}, 5, "127.0.0.1"},
      {"by the host name", {{"S", {export_header(), row_for(1), row_for(2)}}}, 3, "localhost"},
      {"two sheets, then one with only its header",
       {{"A", {export_header(), row_for(1), row_for(2)}},
        {"B", {export_header(), row_for(3)}},
        {"C", {export_header()}}},
       4,
       "127.0.0.1"},
      {"no records: the domain alone", {{"S", {export_header()}}}, 1, "127.0.0.1"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.label);
    const std::string path = write_xlsx("ahead.xlsx", r.sheets);
    sandbox_process sandbox = start_sandbox();
    const process_result result = run_tool(sandbox, path, 10, r.host);
    EXPECT_EQ(result.exit_status, 0) << gbk_to_utf8(result.out);
    const auto requests = logged(sandbox);
    EXPECT_EQ(requests.size(), r.requests);
    expect_each_form_once_on_its_own_connection(requests);
    // The last request opened nothing ahead.
    EXPECT_EQ(tool_connections(sandbox), static_cast<long>(r.requests));
  }
}

TEST(connection_ahead, one_the_service_closed_before_its_handshake_is_replaced_and_the_request_sent_once) {
  const std::string path =
      write_xlsx("closed-ahead.xlsx", {{"S", {export_header(), row_for(1), row_for(2), row_for(3)}}});
  // The tool's connections, in order: the domain's (1), the one opened
  // ahead during it (2), then each record's one opened ahead.
  for (const long closed : {2L, 3L}) {
    SCOPED_TRACE("connection " + std::to_string(closed) + " closed unread");
    sandbox_process sandbox = start_sandbox();
    ASSERT_TRUE(sandbox.close_connections(closed - 1));
    const process_result result = run_tool(sandbox, path);
    EXPECT_EQ(result.exit_status, 0);
    const std::vector<std::string> lines = split_lines(gbk_to_utf8(result.out));
    ASSERT_GE(lines.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NE(lines[i].find("completely success"), std::string::npos) << lines[i];
    const auto requests = logged(sandbox);
    EXPECT_EQ(requests.size(), 4u);
    expect_each_form_once_on_its_own_connection(requests);
    EXPECT_EQ(tool_connections(sandbox), 5);  // one more, for the one closed
  }
}

// The sandbox ends a connection whose TLS handshake has not begun after
// 5 s; the one opened ahead waits that long while a reply stalls.
TEST(connection_ahead, one_the_service_closed_while_a_reply_stalled_is_replaced) {
  const std::string path = write_xlsx("stalled.xlsx", {{"S", {export_header(), row_for(1), row_for(2)}}});
  sandbox_process sandbox = start_sandbox();
  ASSERT_TRUE(sandbox.set_fault("stall", "Record.Create"));
  const process_result result = run_tool(sandbox, path, 7);
  const std::vector<std::string> lines = split_lines(gbk_to_utf8(result.out));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_NE(lines[0].find("completely success"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1].rfind("Error: 工作表“S”第2行的记录请求未能完成（等待服务器回复超时：", 0), 0u) << lines[1];
  EXPECT_NE(lines[2].find("completely success"), std::string::npos) << lines[2];
  const auto requests = logged(sandbox);
  EXPECT_EQ(requests.size(), 3u);
  expect_each_form_once_on_its_own_connection(requests);
  EXPECT_EQ(tool_connections(sandbox), 4);
}

TEST(connection_ahead, a_stop_sends_nothing_after_it) {
  const std::string path = write_xlsx("stop.xlsx", {{"S", {export_header(), row_for(1), row_for(2)}}});
  struct row {
    const char* label;
    sandbox_settings settings;
    const char* fault;
    std::size_t requests;
    long connections;  // the failed request's, and the one opened ahead once it was up
  };
  const row rows[] = {
      {"certificate for another host", {.cert = "wrong-host"}, nullptr, 0, 1},
      {"the domain's reply broken off", {}, "close_mid_reply", 1, 2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.label);
    sandbox_process sandbox = start_sandbox(r.settings);
    if (r.fault) {
      ASSERT_TRUE(sandbox.set_fault(r.fault, "Domain.Create"));
    }
    const process_result result = run_tool(sandbox, path);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(logged(sandbox).size(), r.requests);
    EXPECT_EQ(tool_connections(sandbox), r.connections);
  }
}

namespace {

// TCP sockets this process holds (libcurl keeps a pair of local ones).
int tcp_sockets() {
  int sockets = 0;
  DIR* fds = opendir("/proc/self/fd");
  if (!fds) return -1;
  while (const dirent* entry = readdir(fds)) {
    const int fd = std::atoi(entry->d_name);
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (fd > 2 && getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
        (address.ss_family == AF_INET || address.ss_family == AF_INET6))
      ++sockets;
  }
  closedir(fds);
  return sockets;
}

}  // namespace

TEST(connection_ahead, opened_only_when_another_request_follows_and_closed_with_the_client) {
  sandbox_process sandbox = start_sandbox();
  const std::string form = "login_token=12345%2Cx&domain=example.com&format=json&lang=en";
  const int before = tcp_sockets();
  {
    const https_client client({.api_base = sandbox.base_url(), .ca_file = sandbox.ca_file()});
    client.set_another_request_follows(true);
    ASSERT_TRUE(client.post_form(sandbox.base_url() + "/Domain.Create", form));
    EXPECT_EQ(tcp_sockets(), before + 1);  // the next request's, waiting
    client.set_another_request_follows(false);
    ASSERT_TRUE(client.post_form(sandbox.base_url() + "/Domain.Create", form));
    EXPECT_EQ(tcp_sockets(), before);  // taken by the last request, and none opened for after it
    client.set_another_request_follows(true);
    ASSERT_TRUE(client.post_form(sandbox.base_url() + "/Domain.Create", form));
    EXPECT_EQ(tcp_sockets(), before + 1);
  }  // a run that stops here: the one waiting goes with the client
  EXPECT_EQ(tcp_sockets(), before);
  EXPECT_EQ(tool_connections(sandbox), 4);
  const auto requests = logged(sandbox);
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(std::set<long>({requests[0].connection, requests[1].connection, requests[2].connection}).size(), 3u);
}
