// Failure injection over whole runs of the injection build (o2t_inject_run):
// each kind of run is made once without a failure, to count and name the
// library calls it makes, then once for every one of those calls with that
// call failing. Whatever fails, the run ends with an "Error:" line and a
// non-zero exit, or, where the tool can do without the call, exactly as the
// clean run did (a failure before anything was sent may add the notice of
// a new try: the try after it must then end as the clean run did). Never a signal, a word on standard error (sanitizer and
// leak reports included), output that is not GBK, the token in the output,
// or a form that reaches the service twice.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "support/sandbox_process.h"
#include "support/subprocess.h"
#include "telmaro-sandbox/form_fields.h"

namespace {

constexpr const char* token = "inject-token-6d2b";
const std::string credential = std::string("12345,") + token;

struct run_kind {
  std::string name;                    // also a label of each run's domain
  std::vector<std::string> arguments;  // the tool's; "DOMAIN" is replaced for each run
  bool sends;                          // whether the run posts forms
  bool replies_break = false;          // every record reply breaks off, so the failure paths run
};

struct point_run {
  process_result process;
  std::vector<std::string> calls;  // the injection log, one wrapped call a line
};

std::vector<std::string> read_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// "17 curl_easy_setopt 10002 failed" -> "curl_easy_setopt 10002".
std::string call_name(const std::string& logged) {
  std::string name = logged.substr(logged.find(' ') + 1);
  if (name.ends_with(" failed")) name.resize(name.size() - 7);
  return name;
}

std::string library_of(const std::string& call) {
  for (const char* prefix : {"curl", "iconv", "zip", "xml"})
    if (call.starts_with(prefix)) return prefix;
  for (const char* name : {"socket", "connect", "poll", "getsockname", "getsockopt"})
    if (call == name) return "socket";
  return "?";
}

// The text without the notices of a request tried again.
std::string without_retry_notices(const std::string& text) {
  std::string kept;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string_view line(text.data() + at, end - at);
    if (!(line.starts_with("注意: ") && line.find("秒后重试") != std::string_view::npos)) kept += line;
    at = end;
  }
  return kept;
}

bool has_error_line(const std::string& text) {
  return text.starts_with("Error:") || text.find("\nError:") != std::string::npos;
}

class injection : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Sanitizer reports would reach standard error anyway; a distinct
    // status keeps them apart from the tool's own 1.
    setenv("ASAN_OPTIONS", "detect_leaks=1:exitcode=99", 0);
    setenv("UBSAN_OPTIONS", "halt_on_error=1:print_stacktrace=1", 0);
    char name[] = "/tmp/o2t-inject-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    directory = name;
    sandbox_settings settings;
    settings.lifetime_seconds = 1800;
    auto started = sandbox_process::start(settings);
    ASSERT_TRUE(started) << started.error();
    sandbox = new sandbox_process(std::move(*started));
    auto breaking = sandbox_process::start(settings);
    ASSERT_TRUE(breaking) << breaking.error();
    breaking_sandbox = new sandbox_process(std::move(*breaking));
    auto fault = breaking_sandbox->set_fault("close_mid_reply", "Record.Create", 0, 0);
    ASSERT_TRUE(fault) << fault.error();
  }
  static void TearDownTestSuite() {
    delete sandbox;
    delete breaking_sandbox;
    sandbox = breaking_sandbox = nullptr;
    std::filesystem::remove_all(directory);
  }

  static std::string domain_of(const run_kind& kind, unsigned long point) {
    return "p" + std::to_string(point) + "." + kind.name + ".example.com";
  }

  static const sandbox_process& service_of(const run_kind& kind) {
    return kind.replies_break ? *breaking_sandbox : *sandbox;
  }

  static point_run run_point(const run_kind& kind, unsigned long point) {
    const std::string log = directory + "/" + kind.name + "-" + std::to_string(point) + ".log";
    std::vector<std::string> arguments = {"O2T_INJECT_FAIL_AT=" + std::to_string(point), "O2T_INJECT_LOG=" + log,
                                          built_program("o2t_inject_run"), service_of(kind).base_url(),
                                          service_of(kind).ca_file(), "--timeout=10"};
    for (const std::string& argument : kind.arguments)
      arguments.push_back(argument == "DOMAIN" ? domain_of(kind, point) : argument);
    return {run_process("/usr/bin/env", arguments, std::nullopt, std::chrono::seconds(60)), read_lines(log)};
  }

  // The run's output with what differs from run to run (its domain, the
  // ids the service hands out) made the same.
  static std::string comparable(const run_kind& kind, unsigned long point, const std::string& text) {
    std::string out = text;
    constexpr std::string_view id = R"("id":")";
    for (std::size_t at = out.find(id); at != std::string::npos; at = out.find(id, at + 1)) {
      const std::size_t digits = at + id.size();
      std::size_t end = digits;
      while (end < out.size() && out[end] >= '0' && out[end] <= '9') ++end;
      out.replace(digits, end - digits, "N");
    }
    const std::string domain = domain_of(kind, point);
    for (std::size_t at = out.find(domain); at != std::string::npos; at = out.find(domain, at))
      out.replace(at, domain.size(), "DOMAIN");
    return out;
  }

  // The bodies of the forms the service got from each run, by the run's
  // domain, with the domain made the same.
  static std::map<std::string, std::vector<std::string>> forms_by_domain(const sandbox_process& service) {
    std::map<std::string, std::vector<std::string>> forms;
    auto requests = service.requests();
    EXPECT_TRUE(requests) << requests.error();
    for (const logged_request& request : requests.value_or(std::vector<logged_request>{})) {
      const form_fields fields = decode_form(request.body);
      const std::string* domain = find_field(fields, "domain");
      if (domain == nullptr) continue;
      std::string body = request.path + "?" + request.body;
      const std::size_t at = body.find("domain=" + *domain);
      if (at != std::string::npos) body.replace(at + 7, domain->size(), "DOMAIN");
      forms[*domain].push_back(body);
    }
    return forms;
  }

  static void check_kind(const run_kind& kind);

  static inline std::string directory;
  static inline sandbox_process* sandbox = nullptr;
  static inline sandbox_process* breaking_sandbox = nullptr;
};

void injection::check_kind(const run_kind& kind) {
  ASSERT_NE(sandbox, nullptr);
  ASSERT_NE(breaking_sandbox, nullptr);
  const point_run clean = run_point(kind, 0);
  ASSERT_EQ(clean.process.signal, 0);
  ASSERT_EQ(clean.process.err, "");
  ASSERT_FALSE(clean.calls.empty()) << "the run made no wrapped call: is it the injection build?";
  const unsigned long points = clean.calls.size();

  std::vector<point_run> runs(points + 1);
  std::atomic<unsigned long> next{1};
  std::vector<std::thread> workers;
  const unsigned workers_wanted = std::max(2u, std::thread::hardware_concurrency());
  for (unsigned w = 0; w < std::min<unsigned long>(workers_wanted, points); ++w)
    workers.emplace_back([&] {
      for (unsigned long point; (point = next++) <= points;) runs[point] = run_point(kind, point);
    });
  for (std::thread& worker : workers) worker.join();

  auto forms = forms_by_domain(service_of(kind));
  const std::vector<std::string>& clean_forms = forms[domain_of(kind, 0)];
  if (kind.sends) {
    ASSERT_FALSE(clean_forms.empty());
  }
  const std::string clean_text = comparable(kind, 0, gbk_to_utf8(clean.process.out));

  std::map<std::string, std::pair<int, int>> tally;  // library: points, of which the run did without
  std::set<std::string> done_without;
  for (unsigned long point = 1; point <= points; ++point) {
    const std::string call = call_name(clean.calls[point - 1]);
    SCOPED_TRACE(kind.name + ", call " + std::to_string(point) + " failing: " + call);
    const point_run& run = runs[point];
    EXPECT_EQ(run.process.signal, 0);
    EXPECT_FALSE(run.process.timed_out);
    EXPECT_EQ(run.process.err, "");
    const std::string failed = run.calls.size() >= point ? run.calls[point - 1] : "(the run made fewer calls)";
    EXPECT_EQ(failed, clean.calls[point - 1] + " failed") << "the calls are not the same each run";
    const std::string text = gbk_to_utf8(run.process.out);  // fails the test on bytes that are not GBK
    EXPECT_EQ(text.find(token), std::string::npos);

    const std::vector<std::string>& sent = forms[domain_of(kind, point)];
    EXPECT_EQ(std::set<std::string>(sent.begin(), sent.end()).size(), sent.size()) << "a form was sent twice";
    auto& [count, unaffected] = tally[library_of(call)];
    ++count;
    if (run.process.exit_status == clean.process.exit_status &&
        comparable(kind, point, without_retry_notices(text)) == clean_text) {
      EXPECT_EQ(sent, clean_forms);
      ++unaffected;
      done_without.insert(call);
      continue;
    }
    EXPECT_EQ(run.process.exit_status, clean.process.exit_status == 0 ? 1 : clean.process.exit_status);
    EXPECT_TRUE(has_error_line(text)) << text;
  }

  std::string summary = kind.name + ": " + std::to_string(points) + " calls";
  for (const auto& [library, counts] : tally)
    summary += ", " + library + " " + std::to_string(counts.first) + " (" + std::to_string(counts.second) +
               " done without)";
  std::printf("[ inject   ] %s\n", summary.c_str());
  for (const std::string& call : done_without) std::printf("[ inject   ]   done without: %s\n", call.c_str());
}

const std::string xlsx = source_path("tests/inject/two-records.xlsx");
const std::string xls = source_path("tests/inject/two-records.xls");

TEST_F(injection, xlsx_run) { check_kind({"xlsx-run", {"-t", credential, "-d", "DOMAIN", "-f", xlsx}, true}); }

TEST_F(injection, xls_run) { check_kind({"xls-run", {"-t", credential, "-d", "DOMAIN", "-f", xls}, true}); }

TEST_F(injection, run_whose_record_replies_break) {
  check_kind({"broken-replies", {"-t", credential, "-d", "DOMAIN", "-f", xlsx}, true, true});
}

TEST_F(injection, preview) { check_kind({"preview", {"-p", "-f", xlsx}, false}); }

// A BIFF5 workbook's text goes through a code page converter; its second
// sheet fails the header check, so the clean run itself ends with status 1.
TEST_F(injection, biff5_preview) {
  check_kind({"biff5-preview", {"-p", "-f", source_path("tests/fixtures/xls/crafted_biff5.xls")}, false});
}

TEST_F(injection, option_error) { check_kind({"option-error", {"-t", credential, "--bogus"}, false}); }

}  // namespace
