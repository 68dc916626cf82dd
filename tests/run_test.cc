// Whole runs of the tool as a separate process, over real TLS against the
// local sandbox: what reaches the service, field by field and in order,
// what the person sees (GBK bytes, nothing on standard error) and the exit
// status.
#include <gtest/gtest.h>

#include "app/texts.h"
#include "common/gbk.h"
#include "support/export_writer.h"
#include "support/sandbox_process.h"
#include "support/subprocess.h"

namespace {

// A numeric ID, a comma and the token. Tests search the output for the part after the comma, so
// the literal "run-test-token-5f1c" in them has to change together with this one.
constexpr const char* credential = "12345,run-test-token-5f1c";
// Passed to tip() to rebuild the closing lines the tool prints, so it has to match the address the
// tool puts there.
constexpr const char* docs = "https://docs.telmaro.invalid/api/";

struct run_output {
  process_result process;
  std::vector<std::string> lines;  // standard output decoded from GBK, split at line breaks
};

// Runs the tool and applies the checks that hold for each run started through here, whatever its
// exit status: nothing on standard error, no timeout, no death by signal. The exit status is left
// to the caller. Pass output_is_gbk as false when the arguments ask for UTF-8, as decoding would
// then garble the lines.
run_output run_tool(const sandbox_process& sandbox, std::vector<std::string> args,
                    std::optional<std::string> input = std::nullopt, bool output_is_gbk = true) {
  // The address and the CA file go in front of whatever the caller built, so tests may insert
  // options at the start of their own list without disturbing these two.
  args.insert(args.begin(), {sandbox.base_url(), sandbox.ca_file()});
  // `lines` starts empty and is filled at the end, because the checks in between look at the raw
  // bytes.
  run_output out{run_process(built_program("o2t_run_against"), args, std::move(input)), {}};
  EXPECT_EQ(out.process.err, "");
  EXPECT_FALSE(out.process.timed_out);
  EXPECT_EQ(out.process.signal, 0);
  // The progress line is the terminal's alone: standard output never holds
  // a carriage return or an escape sequence.
  EXPECT_EQ(out.process.out.find_first_of("\r\x1b"), std::string::npos);
  out.lines = split_lines(output_is_gbk ? gbk_to_utf8(out.process.out) : out.process.out);
  return out;
}

// The tip is three lines long, which is the 3u in the line counts throughout this file.
std::vector<std::string> tip_lines() { return split_lines(tip(docs)); }

// The recap of a run in which each of `requests` requests succeeded.
std::vector<std::string> all_succeeded_recap(std::size_t requests) {
  return {recap_counts_line({.sent = requests, .succeeded = requests}), recap_all_succeeded_line(requests)};
}

// Returns the lines from index `from` on. An index past the end gives an empty vector, so a run
// that printed too little fails the comparison instead of reading outside the vector.
std::vector<std::string> tail(const std::vector<std::string>& lines, std::size_t from) {
  return from <= lines.size() ? std::vector<std::string>(lines.begin() + static_cast<long>(from), lines.end())
                              : std::vector<std::string>{};
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A reply counts as a success by this phrase alone. The HTTP status plays no part in it, nor does
// the status code in the JSON.
bool succeeded(const std::string& line) { return line.find("completely success") != std::string::npos; }

// Lists the ten fields of a Record.Create form in the order they are sent. The credential and the
// domain are fixed to the values args_for passes, so a test using other arguments cannot use this.
form_fields record_fields(std::string host, std::string type, std::string line, std::string value, std::string mx,
                          std::string ttl) {
  return {{"login_token", credential}, {"domain", "example.com"}, {"sub_domain", host},
          {"record_type", type},       {"record_line", line},     {"value", value},
          {"mx", mx},                  {"ttl", ttl},              {"format", "json"},
          {"lang", "en"}};
}

// When the log cannot be read, the failure is recorded and an empty log returned. A test that
// expects no requests therefore still fails, rather than passing because of the empty result.
std::vector<logged_request> logged(const sandbox_process& sandbox) {
  auto requests = sandbox.requests();
  EXPECT_TRUE(requests) << requests.error();
  return requests.value_or(std::vector<logged_request>{});
}

// ASSERT_* macros cannot be used in a function that returns a value, so a sandbox that does not
// start is reported with ADD_FAILURE and then ends the whole test program. There would be nothing
// to return.
sandbox_process start_sandbox(sandbox_settings settings = {}) {
  auto sandbox = sandbox_process::start(settings);
  if (!sandbox) {
    ADD_FAILURE() << sandbox.error();
    std::abort();
  }
  return std::move(*sandbox);
}

// The path comes last, and the tool stops reading options there. Further options have to be
// inserted at the front of this list, as the timeout and UTF-8 tests do.
std::vector<std::string> args_for(const std::string& path) {
  return {"-t", credential, "-d", "example.com", "-f", path};
}

}  // namespace

// Follows four ordinary records from cells to form fields, then checks one body byte for byte and
// the complete output.
TEST(run, typical_export_reaches_the_service_field_by_field) {
  // The line column holds numeric IDs that go out as names: 2 becomes 电信, 1 becomes 默认 and 52
  // becomes 江苏电信. The last row has its ID as text with blanks around it, " 3 ", and must still
  // give 联通. The blanks around the TXT value, in contrast, are data and must survive.
  const std::string path = write_xlsx(
      "typical.xlsx",
      {{"Sheet1",
        {export_header(),
         record_row(std::string("www"), std::string("A"), 600.0, std::string("203.0.113.10"), {}, 2.0),
         record_row(std::string("@"), std::string("MX"), 3600.0, std::string("mx.example.com."), 10.0, 1.0),
         record_row(std::string("txt"), std::string("TXT"), 600.0, std::string(" v=spf1 ~all 中文 "), {}, 52.0),
         record_row(std::string("cdn"), std::string("CNAME"), 600.0, std::string("cdn.example.net."), {},
                    std::string(" 3 "))}}});
  sandbox_process sandbox = start_sandbox();
  const run_output out = run_tool(sandbox, args_for(path));
  EXPECT_EQ(out.process.exit_status, 0);

  const auto requests = logged(sandbox);
  // One Domain.Create and four records. It must be an ASSERT because the code below indexes up to
  // requests[4].
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(requests[0].path, "/api/Domain.Create");
  EXPECT_EQ(requests[0].body, "login_token=12345%2Crun-test-token-5f1c&domain=example.com&format=json&lang=en");
  // Numeric cells keep their decimal part, so a TTL of 600 is sent as "600.0" and a priority of 10
  // as "10.0". A blank priority still sends mx, with an empty value.
  const std::vector<form_fields> expected = {
      record_fields("www", "A", "电信", "203.0.113.10", "", "600.0"),
      record_fields("@", "MX", "默认", "mx.example.com.", "10.0", "3600.0"),
      record_fields("txt", "TXT", "江苏电信", " v=spf1 ~all 中文 ", "", "600.0"),
      record_fields("cdn", "CNAME", "联通", "cdn.example.net.", "", "600.0"),
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    // Index 0 is the domain request, so record i is at i + 1 and requests[i] is the request sent
    // just before it.
    const logged_request& request = requests[i + 1];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/api/Record.Create");
    EXPECT_EQ(request.content_type, "application/x-www-form-urlencoded");
    EXPECT_EQ(decode_form(request.body), expected[i]);
    EXPECT_NE(request.connection, requests[i].connection);  // a fresh connection each
    // Any header outside these four fails the test, so a library that begins to add one of its own
    // is noticed here.
    for (const auto& [name, value] : request.headers)
      EXPECT_TRUE(name == "Accept" || name == "Content-Length" || name == "Content-Type" || name == "Host") << name;
  }
  // The percent-encoding as it went out, byte for byte.
  EXPECT_EQ(requests[3].body,
            "login_token=12345%2Crun-test-token-5f1c&domain=example.com&sub_domain=txt&record_type=TXT&"
            "record_line=%E6%B1%9F%E8%8B%8F%E7%94%B5%E4%BF%A1&value=+v%3Dspf1+%7Eall+%E4%B8%AD%E6%96%87+&mx=&"
            "ttl=600.0&format=json&lang=en");

  // Five replies, the three lines of the tip and two of recap.
  ASSERT_EQ(out.lines.size(), 5u + 3u + 2u);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_TRUE(succeeded(out.lines[i])) << out.lines[i];
  EXPECT_EQ(tail(out.lines, 5), joined(tip_lines(), all_succeeded_recap(5)));
  EXPECT_EQ(out.process.out.find("run-test-token-5f1c"), std::string::npos);
}

// Checks sheet order and the header check together. Rows with a refusal must end without opening a
// connection, although their first sheet is often valid; the others must send their records in
// workbook order.
TEST(run, sheets_in_order_and_every_header_checked_before_the_first_request) {
  const auto www = record_row(std::string("www"), std::string("A"), 600.0, std::string("203.0.113.1"), {}, 2.0);
  const auto ftp = record_row(std::string("ftp"), std::string("A"), 600.0, std::string("203.0.113.2"), {}, 3.0);
  const std::vector<cell_value> english_header = {std::string("Host"), std::string("Type"), std::string("TTL"),
                                                  std::string("Value"), std::string("MX"), std::string("Line")};
  // `hosts` has one entry for each record, with an empty string for the blank row. When `refusal`
  // is set, `hosts` is not looked at.
  struct row {
    const char* label;
    std::vector<sheet_rows> sheets;
    std::vector<std::string> hosts;  // records that reach the service, in order
    std::string refusal;             // the line after the header message; empty: none
  } rows[] = {
      {"two sheets", {{"第一页", {export_header(), www}}, {"第二页", {export_header(), ftp}}}, {"www", "ftp"}, ""},
      {"second header with ttl in lower case",
       {{"A", {export_header(), www}},
        {"B", {{std::string("主机记录"), std::string("类型"), std::string("ttl"), std::string("记录值"),
                std::string("优先级"), std::string("线路")},
               ftp}}},
       {},
       "工作表“B”的表头是: 主机记录 | 类型 | ttl | 记录值 | 优先级 | 线路，应为: 主机记录 | 类型 | TTL | 记录值 | "
       "优先级 | 线路"},
      {"second header in English", {{"A", {export_header(), www}}, {"Sheet2", {english_header, ftp}}}, {},
       "工作表“Sheet2”的表头是: Host | Type | TTL | Value | MX | Line，应为: 主机记录 | 类型 | TTL | 记录值 | 优先级 | "
       "线路"},
      {"an empty second sheet, as office programs add", {{"A", {export_header(), www}}, {"Sheet2", {}}}, {},
       "工作表“Sheet2”是空的，它的第一行应是表头: 主机记录 | 类型 | TTL | 记录值 | 优先级 | 线路"},
      {"a short header", {{"A", {{std::string("主机记录"), std::string("类型")}, www}}}, {},
       "工作表“A”的表头是: 主机记录 | 类型 | （空） | （空） | （空） | （空），应为: 主机记录 | 类型 | TTL | 记录值 | "
       "优先级 | 线路"},
      {"header only", {{"S", {export_header()}}}, {}, ""},
      {"an empty row between records", {{"S", {export_header(), www, {}, ftp}}}, {"www", "", "ftp"}, ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    // A fresh sandbox for each row keeps the requests of earlier rows out of the log, so the
    // counts can be exact.
    sandbox_process sandbox = start_sandbox();
    const run_output out = run_tool(sandbox, args_for(write_xlsx("sheets.xlsx", r.sheets)));
    const auto requests = logged(sandbox);
    if (!r.refusal.empty()) {
      EXPECT_EQ(out.lines, (std::vector<std::string>{std::string(header_message), r.refusal}));
      EXPECT_EQ(out.process.exit_status, 1);
      // An empty request log would not reveal a connection that was opened and then dropped, so
      // connections are counted separately.
      const auto connections = sandbox.connections();
      ASSERT_TRUE(connections) << connections.error();
      EXPECT_EQ(connections->others(), 0) << "a connection was opened";
      continue;
    }
    ASSERT_EQ(requests.size(), 1 + r.hosts.size());
    for (std::size_t i = 0; i < r.hosts.size(); ++i)
      EXPECT_EQ(*find_field(decode_form(requests[i + 1].body), "sub_domain"), r.hosts[i]);
    // Only the row with the blank record has three hosts, and the size is used to recognise it.
    // Another three-host row in the table would wrongly take this branch and the one below.
    if (r.hosts.size() == 3) {
      EXPECT_EQ(decode_form(requests[2].body), record_fields("", "", "默认", "", "", ""));
    }
    const std::size_t sent = 1 + r.hosts.size();
    if (r.hosts.size() == 3) {
      // The empty row is sent and refused like any other.
      ASSERT_EQ(out.lines.size(), sent + 3 + 3);
      EXPECT_EQ(out.lines[sent + 3], recap_counts_line({.sent = sent, .succeeded = sent - 1, .refused = 1}));
      EXPECT_EQ(out.lines.back(), "\t工作表“S”第3行: 主机记录 , 类型 , 线路 默认, 记录值 ");
      EXPECT_EQ(out.process.exit_status, 1);
      continue;
    }
    ASSERT_EQ(out.lines.size(), sent + 3 + 2);
    EXPECT_EQ(tail(out.lines, sent), joined(tip_lines(), all_succeeded_recap(sent)));
    EXPECT_EQ(out.process.exit_status, 0);
  }
}

// With -h alongside a complete set of values, the usage text is printed and the run still takes
// place.
TEST(run, help_with_all_values_prints_usage_once_then_runs) {
  const std::string path = write_xlsx("help.xlsx", {{"S", {export_header()}}});
  sandbox_process sandbox = start_sandbox();
  // Covers a repeated -t and the shortened long options --dom and --f in one go. The first
  // credential differs from the usual one so that the request shows which of the two was used.
  std::vector<std::string> args = {"-h", "-t", "1,first", "-t", credential, "--dom=example.com", "--f", path};
  const run_output out = run_tool(sandbox, args);
  EXPECT_EQ(out.process.exit_status, 0);
  // Two lines of usage, one domain reply, three lines of tip and two of recap. The sheet has no
  // records.
  ASSERT_EQ(out.lines.size(), 2u + 1u + 3u + 2u);
  EXPECT_EQ(out.lines[0], use_tip);
  EXPECT_EQ(out.lines[1], more_options_line);
  const auto requests = logged(sandbox);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(*find_field(decode_form(requests[0].body), "login_token"), credential);  // the later -t
}

namespace {

// The standard small workbook for the failure tests below. www_line and ftp_line spell out its
// rows 2 and 3, so the three have to be changed together.
std::string two_record_export() {
  return write_xlsx(
      "two.xlsx",
      {{"记录",
        {export_header(),
         record_row(std::string("www"), std::string("A"), 600.0, std::string("203.0.113.1"), {}, 2.0),
         record_row(std::string("ftp"), std::string("A"), 600.0, std::string("203.0.113.2"), {}, 3.0)}}});
}

// rfind with position 0 can only match at the very start, so it does not search the rest of a long
// line.
bool starts_with(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

// How the recap names a record, including the leading tab. The line appears under its name, 电信 for
// the cell value 2.
constexpr const char* www_line = "\t工作表“记录”第2行: 主机记录 www, 类型 A, 线路 电信, 记录值 203.0.113.1";
constexpr const char* ftp_line = "\t工作表“记录”第3行: 主机记录 ftp, 类型 A, 线路 联通, 记录值 203.0.113.2";

// Refused records are grouped by the text of the reply, not by position: the two AXFR rows are
// separated by a record that succeeds and still share one heading. The third refusal, on another
// sheet with another message, gets a group of its own.
TEST(run, replies_without_success_are_grouped_in_the_recap_and_fail_the_run) {
  sandbox_process sandbox = start_sandbox();
  const std::string path = write_xlsx(
      "refusals.xlsx",
      {{"记录",
        {export_header(),
         record_row(std::string("www"), std::string("A"), 600.0, std::string("203.0.113.1"), {}, 2.0),
         record_row(std::string("a"), std::string("AXFR"), 600.0, std::string("x"), {}, 2.0),
         record_row(std::string("ftp"), std::string("A"), 600.0, std::string("203.0.113.2"), {}, 3.0),
         record_row(std::string("b"), std::string("AXFR"), 600.0, std::string("y"), {}, 3.0)}},
       {"第二页", {export_header(), record_row(std::string("c"), std::string("A"), 600.0, {}, {}, 1.0)}}});
  const run_output out = run_tool(sandbox, args_for(path));
  EXPECT_EQ(out.process.exit_status, 1);
  const std::string unknown_type = R"({"status":{"code":"10","message":"Record type is unknown"}})";
  const std::string empty_value = R"({"status":{"code":"11","message":"Record value is empty"}})";
  // Six replies, three lines of tip and six of recap: the counts, a heading with two rows and a
  // heading with one.
  ASSERT_EQ(out.lines.size(), 6u + 3u + 6u) << gbk_to_utf8(out.process.out);
  EXPECT_EQ(out.lines[2], unknown_type);  // each reply as it came
  EXPECT_EQ(tail(out.lines, 9),
            (std::vector<std::string>{
                recap_counts_line({.sent = 6, .succeeded = 3, .refused = 3}),
                "以下2个请求没有成功，telmaro返回: " + unknown_type,
                "\t工作表“记录”第3行: 主机记录 a, 类型 AXFR, 线路 电信, 记录值 x",
                "\t工作表“记录”第5行: 主机记录 b, 类型 AXFR, 线路 联通, 记录值 y",
                "以下1个请求没有成功，telmaro返回: " + empty_value,
                "\t工作表“第二页”第2行: 主机记录 c, 类型 A, 线路 默认, 记录值 ",
            }));
}

TEST(run, error_status_with_a_body_is_a_reply_like_any_other) {
  sandbox_process sandbox = start_sandbox();
  // Given no third argument, the fault strikes the first Record.Create only. That is the www
  // record; ftp, after it, is answered normally.
  ASSERT_TRUE(sandbox.set_fault("http500", "Record.Create"));
  const run_output out = run_tool(sandbox, args_for(two_record_export()));
  EXPECT_EQ(out.process.exit_status, 1);  // no "completely success" in it
  ASSERT_EQ(out.lines.size(), 3u + 3u + 3u);
  const std::string reply = R"({"status":{"code":"500","message":"Internal server error"}})";
  EXPECT_EQ(out.lines[1], reply);
  EXPECT_TRUE(succeeded(out.lines[2]));
  EXPECT_EQ(tail(out.lines, 6), (std::vector<std::string>{recap_counts_line({.sent = 3, .succeeded = 2, .refused = 1}),
                                                          "以下1个请求没有成功，telmaro返回: " + reply, www_line}));
  // The 500 reply is taken as final. A second attempt at the record would make this four.
  EXPECT_EQ(logged(sandbox).size(), 3u);
}

// A connection cut in the middle of the reply leaves the outcome open, so the record is counted as
// unknown rather than refused, and the run carries on with the next one.
TEST(run, record_without_a_reply_is_named_listed_and_fails_the_run) {
  sandbox_process sandbox = start_sandbox();
  ASSERT_TRUE(sandbox.set_fault("close_mid_reply", "Record.Create"));
  const run_output out = run_tool(sandbox, args_for(two_record_export()));
  EXPECT_EQ(out.process.exit_status, 1);
  ASSERT_EQ(out.lines.size(), 3u + 3u + 3u) << out.process.out;
  EXPECT_TRUE(succeeded(out.lines[0]));
  // The text after the last colon is the detail of the connection error, which may vary, so only
  // the start and the end of the line are compared.
  EXPECT_TRUE(starts_with(out.lines[1], "Error: 工作表“记录”第2行的记录请求未能完成（回复完成之前连接已中断：")) << out.lines[1];
  EXPECT_TRUE(out.lines[1].ends_with("），请到telmaro上核对这条记录")) << out.lines[1];
  EXPECT_TRUE(succeeded(out.lines[2]));  // the run went on
  EXPECT_EQ(std::vector<std::string>(out.lines.begin() + 3, out.lines.begin() + 6), tip_lines());
  EXPECT_EQ(tail(out.lines, 6),
            (std::vector<std::string>{recap_counts_line({.sent = 3, .succeeded = 2, .unknown = 1}),
                                      "以下1个请求没有收到回复，不知道telmaro是否已执行，请到telmaro上核对:", www_line}));
  // Sent once: a request that may have reached the service is never sent again.
  EXPECT_EQ(logged(sandbox).size(), 3u);
}

// Unlike a record, a domain request without a reply ends the run. The recap then keeps two cases
// apart: the domain request may have been carried out, while the two records were certainly not
// sent.
TEST(run, domain_request_without_a_reply_stops_before_any_record) {
  sandbox_process sandbox = start_sandbox();
  ASSERT_TRUE(sandbox.set_fault("close_mid_reply", "Domain.Create"));
  const run_output out = run_tool(sandbox, args_for(two_record_export()));
  EXPECT_EQ(out.process.exit_status, 1);
  // One error line and six of recap. The tip is not printed when the run stops this early.
  ASSERT_EQ(out.lines.size(), 7u);
  EXPECT_TRUE(starts_with(out.lines[0], "Error: 创建域名的请求未能完成（回复完成之前连接已中断：")) << out.lines[0];
  EXPECT_TRUE(out.lines[0].ends_with("），已停止，没有发送任何记录"));
  EXPECT_EQ(tail(out.lines, 1),
            (std::vector<std::string>{recap_counts_line({.sent = 1, .unknown = 1, .not_sent = 2}),
                                      "以下1个请求没有收到回复，不知道telmaro是否已执行，请到telmaro上核对:",
                                      "\t创建域名的请求: 域名 example.com", "以下2个请求没有发送，telmaro上没有执行:",
                                      www_line, ftp_line}));
  EXPECT_EQ(logged(sandbox).size(), 1u);
}

// The certificate is refused before any request is written, so the domain request is listed as not
// sent, not as unknown, and all three requests share one heading.
TEST(run, certificate_for_another_host_sends_nothing) {
  sandbox_process sandbox = start_sandbox({.cert = "wrong-host"});
  const run_output out = run_tool(sandbox, args_for(two_record_export()));
  EXPECT_EQ(out.process.exit_status, 1);
  ASSERT_EQ(out.lines.size(), 6u);
  EXPECT_TRUE(starts_with(out.lines[0], "Error: 创建域名的请求未能完成（服务器证书校验失败，对方可能不是telmaro的服务器："))
      << out.lines[0];
  EXPECT_EQ(tail(out.lines, 1),
            (std::vector<std::string>{recap_counts_line({.not_sent = 3}), "以下3个请求没有发送，telmaro上没有执行:",
                                      "\t创建域名的请求: 域名 example.com", www_line, ftp_line}));
  EXPECT_TRUE(logged(sandbox).empty());
}

TEST(run, stalled_reply_times_out_and_the_run_goes_on) {
  sandbox_process sandbox = start_sandbox();
  ASSERT_TRUE(sandbox.set_fault("stall", "Record.Create"));
  std::vector<std::string> args = args_for(two_record_export());
  // Goes to the front because options after the -f path are not read.
  args.insert(args.begin(), "--timeout=2");
  const auto started = std::chrono::steady_clock::now();
  const run_output out = run_tool(sandbox, args);
  // The bound is six seconds. A stalled record that was tried again would wait two seconds each
  // time, and three such waits would already exceed it.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2 + 2 + 2));
  EXPECT_EQ(out.process.exit_status, 1);
  ASSERT_GE(out.lines.size(), 3u);
  EXPECT_TRUE(starts_with(out.lines[1], "Error: 工作表“记录”第2行的记录请求未能完成（等待服务器回复超时：")) << out.lines[1];
  EXPECT_TRUE(succeeded(out.lines[2]));
  EXPECT_EQ(logged(sandbox).size(), 3u);
}

// The output must remain valid GBK even when a reply is not UTF-8 or holds characters GBK lacks.
// What cannot be converted appears as a question mark, and the run continues with the next record.
TEST(run, replies_print_as_gbk_whatever_bytes_they_hold) {
  for (const char* fault : {"not_utf8", "outside_gbk"}) {
    SCOPED_TRACE(fault);
    sandbox_process sandbox = start_sandbox();
    ASSERT_TRUE(sandbox.set_fault(fault, "Record.Create"));
    const run_output out = run_tool(sandbox, args_for(two_record_export()));
    EXPECT_EQ(out.process.exit_status, 1);  // the reply has no "completely success"
    ASSERT_EQ(out.lines.size(), 9u) << gbk_to_utf8(out.process.out);  // gbk_to_utf8 fails the test on any byte that is not GBK
    EXPECT_NE(out.lines[1].find('?'), std::string::npos) << out.lines[1];
    EXPECT_TRUE(succeeded(out.lines[2]));
  }
}

// The sandbox sends the credential back in its reply to the domain request. The reply is printed,
// but with the token masked and the ID left readable, and the full token must not occur anywhere
// in the output.
TEST(run, token_is_masked_where_a_reply_echoes_it) {
  sandbox_process sandbox = start_sandbox();
  ASSERT_TRUE(sandbox.set_fault("echo_token", "Domain.Create"));
  const run_output out = run_tool(sandbox, args_for(two_record_export()));
  ASSERT_FALSE(out.lines.empty());
  EXPECT_NE(out.lines[0].find("12345,***"), std::string::npos) << out.lines[0];
  EXPECT_EQ(out.process.out.find("run-test-token-5f1c"), std::string::npos);
}

TEST(run, credential_from_standard_input) {
  sandbox_process sandbox = start_sandbox();
  // Only the first line of the input is the credential, and its CR LF is not part of it. The
  // second line must be ignored.
  const run_output out = run_tool(sandbox, {"-t", "-", "-d", "example.com", "-f", two_record_export()},
                                  std::string(credential) + "\r\nnot read\n");
  EXPECT_EQ(out.process.exit_status, 0);
  const auto requests = logged(sandbox);
  ASSERT_EQ(requests.size(), 3u);
  // Looks at the last request, which shows that the credential read once was used unchanged up to
  // the end of the run.
  EXPECT_EQ(*find_field(decode_form(requests[2].body), "login_token"), credential);
  EXPECT_EQ(out.process.out.find("run-test-token-5f1c"), std::string::npos);

  // An empty string gives the tool an input that ends at once, whereas std::nullopt gives it no
  // input at all. Without a credential it ends like a usage error: the usage tip alone and status
  // 2.
  const run_output empty = run_tool(sandbox, {"-t", "-", "-d", "example.com", "-f", two_record_export()}, "");
  EXPECT_EQ(empty.process.exit_status, 2);
  EXPECT_EQ(empty.lines, std::vector<std::string>{std::string(use_tip)});
}

// Runs the same export twice, each time against its own sandbox, and compares the whole output, so
// that -u changes the encoding and nothing else.
TEST(run, utf8_output_is_the_gbk_output_decoded) {
  sandbox_process gbk_sandbox = start_sandbox();
  const run_output gbk = run_tool(gbk_sandbox, args_for(two_record_export()));
  sandbox_process utf8_sandbox = start_sandbox();
  std::vector<std::string> args = args_for(two_record_export());
  args.push_back("-u");  // after the path: ignored, reading has stopped
  args.insert(args.begin(), "-u");
  // The final false keeps run_tool from decoding output that is already UTF-8.
  const run_output utf8 = run_tool(utf8_sandbox, args, std::nullopt, false);
  EXPECT_EQ(utf8.process.out, gbk_to_utf8(gbk.process.out));
  EXPECT_EQ(utf8.lines.size(), 8u);
}

// Sends both sample files and compares the logs request by request. Bodies are compared as raw
// text, so a number or a blank cell read differently from the two formats shows up as a
// difference.
TEST(run, the_same_export_as_xls_and_as_xlsx_sends_the_same_forms) {
  std::vector<std::vector<logged_request>> logs;
  for (const char* file : {"examples/sample-export.xlsx", "examples/sample-export.xls"}) {
    SCOPED_TRACE(file);
    sandbox_process sandbox = start_sandbox();
    const run_output out = run_tool(sandbox, args_for(source_path(file)));
    EXPECT_EQ(out.process.exit_status, 0);
    logs.push_back(logged(sandbox));
  }
  // Has to stop the test on a mismatch, since the loop uses the length of the first log to index
  // both.
  ASSERT_EQ(logs[0].size(), logs[1].size());
  // Keeps the comparison from passing on two logs that are equally empty or nearly so.
  EXPECT_GT(logs[0].size(), 10u);
  for (std::size_t i = 0; i < logs[0].size(); ++i) {
    EXPECT_EQ(logs[0][i].path, logs[1][i].path);
    EXPECT_EQ(logs[0][i].body, logs[1][i].body);
  }
}
