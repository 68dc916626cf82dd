// What the network can do to a run, each against the sandbox: certificates
// that must not be trusted, TLS that is too old, connections refused, reset
// or stalled, replies too large, redirects. Each case ends in bounded time,
// no request reaches the service twice, and none reaches a peer whose
// certificate failed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "support/export_writer.h"
#include "support/sandbox_process.h"
#include "support/subprocess.h"

namespace {

constexpr int timeout_seconds = 3;

std::string export_of_two() {
  return write_xlsx(
      "faults.xlsx",
      {{"S",
        {export_header(),
         record_row(std::string("www"), std::string("A"), 600.0, std::string("203.0.113.1"), {}, 2.0),
         record_row(std::string("ftp"), std::string("A"), 600.0, std::string("203.0.113.2"), {}, 3.0)}}});
}

struct fault_case {
  const char* label;
  sandbox_settings settings;
  const char* fault;  // nullptr: none
  const char* on;
  int status;
  std::string first_line_prefix;  // of the first line that is not a success reply
  std::size_t logged;             // requests that reached the sandbox
};

}  // namespace

TEST(network_faults, end_in_bounded_time_with_a_message_and_never_send_twice) {
  const std::string domain_failed = "Error: 创建域名的请求未能完成（";
  const std::string cert_failed = domain_failed + "服务器证书校验失败，对方可能不是telmaro的服务器：";
  const std::string broken_domain = domain_failed + "回复完成之前连接已中断：";
  const fault_case cases[] = {
      {"untrusted self-signed certificate", {.cert = "self-signed"}, nullptr, "", 1, cert_failed, 0},
      {"expired certificate", {.cert = "expired"}, nullptr, "", 1, cert_failed, 0},
      {"certificate for another host", {.cert = "wrong-host"}, nullptr, "", 1, cert_failed, 0},
      {"server speaking only TLS 1.0", {.tls_min = "1.0", .tls_max = "1.0"}, nullptr, "", 1,
       domain_failed + "与服务器的TLS握手失败：", 0},
      {"reset before the reply headers", {}, "reset_before_headers", "Domain.Create", 1, broken_domain, 1},
      {"reset in the middle of the body", {}, "reset_mid_body", "Record.Create", 1,
       "Error: 工作表“S”第2行的记录请求未能完成（回复完成之前连接已中断：", 3},
      {"a reply of many MiB, chunked", {}, "huge_chunked", "Record.Create", 1,
       "Error: 工作表“S”第2行的记录请求未能完成（服务器的回复超过1 MiB，已放弃读取：", 3},
      {"a header line of hundreds of KiB", {}, "huge_header", "Domain.Create", 1, domain_failed, 1},
      {"a stalled reply", {}, "stall", "Domain.Create", 1, domain_failed + "等待服务器回复超时：", 1},
      {"redirect to plain HTTP, not followed", {}, "redirect_http", "Domain.Create", 1,
       R"({"status":{"code":"-9","message":"Service fault: moved to plain HTTP"}})", 3},
      {"307 to another host, not followed", {}, "redirect_307", "Domain.Create", 1,
       R"({"status":{"code":"-9","message":"Service fault: moved to another host"}})", 3},
  };
  const std::string path = export_of_two();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto sandbox = sandbox_process::start(c.settings);
    ASSERT_TRUE(sandbox) << sandbox.error();
    if (c.fault) {
      ASSERT_TRUE(sandbox->set_fault(c.fault, c.on));
    }
    const auto started = std::chrono::steady_clock::now();
    const process_result result =
        run_process(built_program("o2t_run_against"),
                    {sandbox->base_url(), sandbox->ca_file(), "--timeout=" + std::to_string(timeout_seconds), "-t",
                     "12345,fault-secret", "-d", "example.com", "-f", path});
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(timeout_seconds + 2));
    EXPECT_EQ(result.exit_status, c.status);
    EXPECT_EQ(result.err, "");
    const std::string out = gbk_to_utf8(result.out);
    EXPECT_EQ(out.find("fault-secret"), std::string::npos);
    std::string first_other;
    for (const std::string& line : split_lines(out)) {
      if (line.find("completely success") == std::string::npos) {
        first_other = line;
        break;
      }
    }
    EXPECT_EQ(first_other.rfind(c.first_line_prefix, 0), 0u) << out;
    // A domain request that did not complete stops the run: its line comes
    // first, no record is sent, and the recap lists both as not sent.
    if (c.first_line_prefix.starts_with(domain_failed)) {
      EXPECT_EQ(split_lines(out).front().rfind(domain_failed, 0), 0u) << out;
      EXPECT_NE(out.find("个请求没有发送，telmaro上没有执行:"), std::string::npos) << out;
      EXPECT_EQ(split_lines(out).back(), "\t工作表“S”第3行: 主机记录 ftp, 类型 A, 线路 联通, 记录值 203.0.113.2") << out;
    }
    const auto requests = sandbox->requests();
    ASSERT_TRUE(requests) << requests.error();
    EXPECT_EQ(requests->size(), c.logged);
  }
}

TEST(network_faults, refused_connection_is_tried_again_then_named) {
  std::string base, ca;
  {
    auto sandbox = sandbox_process::start();
    ASSERT_TRUE(sandbox) << sandbox.error();
    base = sandbox->base_url();
    ca = sandbox->ca_file();
  }  // stopped: its port now refuses connections
  const process_result result = run_process(
      built_program("o2t_run_against"),
      {base, ca, "--timeout=3", "-t", "12345,fault-secret", "-d", "example.com", "-f", export_of_two()});
  EXPECT_EQ(result.exit_status, 1);
  const std::vector<std::string> lines = split_lines(gbk_to_utf8(result.out));
  ASSERT_EQ(lines.size(), 4u + 5u);  // then the recap: nothing sent, three requests listed
  for (std::size_t i = 0; i < 3; ++i) {
    const std::string wait = std::to_string(1 << i);
    EXPECT_EQ(lines[i].rfind("注意: 创建域名的请求没有发出（无法连接到服务器：", 0), 0u) << lines[i];
    EXPECT_TRUE(lines[i].ends_with("），" + wait + "秒后重试")) << lines[i];
  }
  EXPECT_EQ(lines[3].rfind("Error: 创建域名的请求未能完成（无法连接到服务器：", 0), 0u) << lines[3];
}

TEST(network_faults, refused_connection_that_comes_back_sends_the_form_once) {
  int port = 0;
  {
    auto probe = sandbox_process::start();
    ASSERT_TRUE(probe) << probe.error();
    port = probe->port();
  }  // the port is free again and refuses connections
  // libcurl reads the CA file at the handshake, so the tool can be given
  // the path of one that appears only when the sandbox is back.
  const std::string ca_copy = scratch_path("comes-back-ca.pem");
  std::remove(ca_copy.c_str());
  const std::string path = export_of_two();
  process_result result;
  std::thread tool([&] {
    result = run_process(built_program("o2t_run_against"),
                         {"https://127.0.0.1:" + std::to_string(port) + "/api", ca_copy, "--timeout=3", "-t",
                          "12345,fault-secret", "-d", "example.com", "-f", path});
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the first try has been refused
  auto sandbox = sandbox_process::start({.port = port});
  if (sandbox) std::filesystem::copy_file(sandbox->ca_file(), ca_copy);
  tool.join();
  ASSERT_TRUE(sandbox) << sandbox.error();

  EXPECT_EQ(result.exit_status, 0);
  std::vector<std::string> lines = split_lines(gbk_to_utf8(result.out));
  // One notice for each refused try; a loaded machine may need more than one.
  std::size_t notices = 0;
  while (notices < lines.size() && lines[notices].rfind("注意: 创建域名的请求没有发出（无法连接到服务器：", 0) == 0) ++notices;
  EXPECT_GE(notices, 1u);
  ASSERT_EQ(lines.size(), notices + 3u + 3u + 2u) << gbk_to_utf8(result.out);
  for (std::size_t i = notices; i < notices + 3; ++i)
    EXPECT_NE(lines[i].find("completely success"), std::string::npos) << lines[i];
  const auto requests = sandbox->requests();
  ASSERT_TRUE(requests) << requests.error();
  ASSERT_EQ(requests->size(), 3u);  // each form once
  EXPECT_EQ((*requests)[0].path, "/api/Domain.Create");
}
