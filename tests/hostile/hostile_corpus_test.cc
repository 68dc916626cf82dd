// Runs the real binary against the sandbox on every workbook of the
// hostile corpus (tests/hostile/make_hostile.py, generated at build time)
// and checks the outcome its manifest gives: the open-failure message,
// status 1 and not one connection to the sandbox; or the very run a valid
// file gives. Each run must stay under 5 s of CPU and 256 MiB resident,
// and the corpus is run again with the address space capped at 1 GiB.
// Nothing may reach standard error. The worst time and memory per family
// are printed. Under the sanitizers the limits do not apply, only the
// outcomes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <tuple>

#include "app/texts.h"
#include "limited_process.h"
#include "support/sandbox_process.h"
#include "support/subprocess.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC defines __SANITIZE_ADDRESS__ itself under -fsanitize=address.
#define O2T_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang answers through __has_feature. The question needs an #if of its own: a preprocessor
// without __has_feature could not parse the call, even behind a defined() test on the same line.
#define O2T_SANITIZED 1
#endif
#endif

namespace {

constexpr const char* credential = "24680,hostile-corpus-token-7d2e";
constexpr double cpu_limit_seconds = 5;
// In KiB, the unit of ru_maxrss on Linux: 256 * 1024 = 262144 KiB, or 256 MiB.
constexpr long resident_limit_kib = 256 * 1024;
// In bytes, as RLIMIT_AS takes it.
constexpr std::uint64_t address_space_limit = 1ull << 30;

// Each name must equal what family_of cuts from a file name. A family added to the corpus has to
// be added here too, or its files are run by no test; the manifest test at the end fails in that
// case.
constexpr const char* families[] = {"xls-reference", "xls-truncated",  "xls-ole",    "xls-biff",
                                    "xls-bounds",    "xlsx-reference", "xlsx-truncated", "xlsx-zip",
                                    "xlsx-xml",      "xlsx-cells",     "xlsx-parts"};

// Run by a test of its own: only with little address space does it fail.
constexpr const char* memory_family = "xlsx-memory";

// One line of the manifest, its three fields separated by tabs. `expectation` selects the branch
// in hostile_corpus::check; `what` only goes into the failure trace.
struct corpus_entry {
  std::string name;
  std::string expectation;
  std::string what;
};

// Cuts the name before its second hyphen: "xls-ole-loop.xls" gives "xls-ole". With fewer than two
// hyphens the second search finds nothing and the whole name is returned.
std::string family_of(const std::string& name) {
  const auto first = name.find('-');
  return name.substr(0, name.find('-', first + 1));
}

// A manifest that cannot be opened gives an empty list, not an error; the tests notice by their
// own checks for an empty list or a count of zero.
std::vector<corpus_entry> read_manifest() {
  std::ifstream manifest(std::string(HOSTILE_CORPUS_DIR) + "/manifest.tsv");
  std::vector<corpus_entry> entries;
  for (std::string line; std::getline(manifest, line);) {
    std::istringstream fields(line);
    corpus_entry entry;
    std::getline(fields, entry.name, '\t');
    std::getline(fields, entry.expectation, '\t');
    // Read up to the end of the line, so the description may itself contain tabs.
    std::getline(fields, entry.what);
    entries.push_back(entry);
  }
  return entries;
}

// Read on the first call and kept for the life of the process, since every test of this file walks
// the same list.
const std::vector<corpus_entry>& manifest() {
  static const std::vector<corpus_entry> entries = read_manifest();
  return entries;
}

// What a run that read the workbook did, compared whole between a file
// and its reference.
struct read_run {
  int exit_status;
  std::vector<std::string> lines;
  std::vector<std::pair<std::string, std::string>> requests;  // path, body
  friend bool operator==(const read_run&, const read_run&) = default;
};

struct measured {
  double cpu_seconds = 0;
  long resident_kib = 0;
  std::string cpu_file, resident_file;
  int files = 0;
};

// Parameters: the family, and whether the address space is capped. googletest builds a new fixture
// for each pair, so the shared sandbox, the cached references and the worst figures belong to one
// family under one setting, and a capped run is compared with a capped reference.
class hostile_corpus : public testing::TestWithParam<std::tuple<const char*, bool>> {
 protected:
  bool capped() const { return std::get<1>(GetParam()); }

  // The checks that hold for every run, whatever its expectation. The 120 s are wall time and only
  // end a run that hangs; the CPU limit is applied in note(). All checks here are non-fatal, so
  // the caller still gets the run and can report its own findings.
  limited_result run_tool(const sandbox_process& sandbox, const std::string& name) {
    const std::string path = std::string(HOSTILE_CORPUS_DIR) + "/" + name;
    limited_result run = run_limited(built_program("o2t_run_against"),
                                     {sandbox.base_url(), sandbox.ca_file(), "-t", credential, "-d",
                                      "example.com", "-f", path},
                                     capped() ? address_space_limit : 0, std::chrono::seconds(120));
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.find(credential), std::string::npos);
    note(name, run);
    return run;
  }

  // Takes the figures into the worst ones before testing the limits, so a run over the limit also
  // shows in the summary. On a tie the earlier file stays named.
  void note(const std::string& name, const limited_result& run) {
    ++worst_.files;
    if (run.cpu_seconds > worst_.cpu_seconds) worst_.cpu_seconds = run.cpu_seconds, worst_.cpu_file = name;
    if (run.max_resident_kib > worst_.resident_kib)
      worst_.resident_kib = run.max_resident_kib, worst_.resident_file = name;
#ifndef O2T_SANITIZED
    EXPECT_LT(run.cpu_seconds, cpu_limit_seconds);
    EXPECT_LT(run.max_resident_kib, resident_limit_kib);
#endif
  }

  // Exactly two lines, the message and its cause. An additional line, or another status, makes the
  // run count as one that read the file. `lines` must already be converted to UTF-8, as the
  // literals here are.
  static bool refused(const limited_result& run, const std::vector<std::string>& lines) {
    return run.exit_status == 1 && lines.size() == 2 && lines[0] == open_failure_message &&
           lines[1].starts_with("原因: ");
  }

  // Runs a file that may be read, on a sandbox of its own so that every
  // run starts from the same state; nothing when it was refused.
  std::optional<read_run> run_fresh(const std::string& name) {
    // Longer than the 120 s a single run may take, so the sandbox outlives the tool.
    auto sandbox = sandbox_process::start({.lifetime_seconds = 300});
    if (!sandbox) {
      ADD_FAILURE() << sandbox.error();
      return std::nullopt;
    }
    const limited_result run = run_tool(*sandbox, name);
    read_run result{run.exit_status, split_lines(gbk_to_utf8(run.out)), {}};
    const auto requests = sandbox->requests();
    EXPECT_TRUE(requests) << requests.error();
    for (const logged_request& request : requests.value_or(std::vector<logged_request>{}))
      result.requests.emplace_back(request.path, request.body);
    // The refusal must have come before anything was sent. Callers see only an empty result, so
    // this has to be checked here.
    if (refused(run, result.lines)) {
      EXPECT_TRUE(result.requests.empty());
      return std::nullopt;
    }
    return result;
  }

  // Runs a reference once and keeps the outcome, a refusal included, for the files that name it.
  // The run goes through run_tool like any other and so counts in the summary and against the
  // limits. Map nodes do not move, so the returned reference survives later insertions.
  const std::optional<read_run>& reference(const std::string& name) {
    auto found = references_.find(name);
    if (found == references_.end()) found = references_.emplace(name, run_fresh(name)).first;
    return found->second;
  }

  void check_refused(const corpus_entry& entry) {
    // Started for the first file expected to be refused and then shared: such a run must not
    // connect, so it leaves no state for the next one to find. If the start fails, shared_ stays
    // empty and the next file tries again.
    if (!shared_) {
      auto started = sandbox_process::start({.lifetime_seconds = 600});
      ASSERT_TRUE(started) << started.error();
      shared_.emplace(std::move(*started));
    }
    const limited_result run = run_tool(*shared_, entry.name);
    const auto lines = split_lines(gbk_to_utf8(run.out));
    EXPECT_TRUE(refused(run, lines)) << "status " << run.exit_status << ", output:\n" << gbk_to_utf8(run.out);
    const auto connections = shared_->connections();
    ASSERT_TRUE(connections) << connections.error();
    EXPECT_EQ(connections->others(), 0) << "a connection reached the sandbox";
  }

  // The fatal assertions here leave only this function, so the test's loop goes on to the next
  // file.
  void check(const corpus_entry& entry) {
    const std::string& expected = entry.expectation;
    if (expected == "refused") return check_refused(entry);
    const std::optional<read_run> run = run_fresh(entry.name);
    if (expected == "valid") {
      ASSERT_TRUE(run) << "the file was refused";
      EXPECT_EQ(run->exit_status, 0);
      ASSERT_FALSE(run->requests.empty());
      EXPECT_EQ(run->requests[0].first, "/api/Domain.Create");
    } else if (expected == "header_refused") {
      ASSERT_TRUE(run) << "the file was refused";
      EXPECT_EQ(run->exit_status, 1);
      // Refused before the first request: the header message, then the
      // sheet named, and nothing sent.
      ASSERT_EQ(run->lines.size(), 2u);
      EXPECT_EQ(run->lines[0], header_message);
      EXPECT_TRUE(run->lines[1].starts_with("工作表“")) << run->lines[1];
      EXPECT_TRUE(run->requests.empty());
    } else if (expected.starts_with("same:") || expected.starts_with("refused_or_same:")) {
      // The reference's name follows the first colon: "same:a.xls" gives "a.xls". The two prefixes
      // differ only in whether a refusal is accepted as well.
      const bool may_refuse = expected.starts_with("refused_or_same:");
      const auto& wanted = reference(expected.substr(expected.find(':') + 1));
      ASSERT_TRUE(wanted) << "the reference was refused";
      if (!run) {
        EXPECT_TRUE(may_refuse) << "the file was refused";
        return;
      }
      // Compared field by field, so a failure tells which part differs.
      EXPECT_EQ(run->exit_status, wanted->exit_status);
      EXPECT_EQ(run->lines, wanted->lines);
      EXPECT_EQ(run->requests, wanted->requests);
    } else {
      ADD_FAILURE() << "unknown expectation " << expected;
    }
  }

  // Runs after failures too, so the figures are printed for a family that did not pass.
  void TearDown() override {
    std::printf("hostile corpus %s%s: %d runs, worst CPU %.2f s (%s), worst resident %.1f MiB (%s)\n",
                std::get<0>(GetParam()), capped() ? ", address space 1 GiB" : "", worst_.files,
                worst_.cpu_seconds, worst_.cpu_file.c_str(), worst_.resident_kib / 1024.0,
                worst_.resident_file.c_str());
  }

 private:
  std::optional<sandbox_process> shared_;
  std::map<std::string, std::optional<read_run>> references_;
  measured worst_;
};

TEST_P(hostile_corpus, every_file_is_refused_cleanly_or_read_as_its_reference) {
#ifdef O2T_SANITIZED
  if (capped()) GTEST_SKIP() << "the sanitizers reserve more address space than the cap";
#endif
  int files = 0;
  for (const corpus_entry& entry : manifest()) {
    if (family_of(entry.name) != std::get<0>(GetParam())) continue;
    SCOPED_TRACE(entry.name + " (" + entry.expectation + "): " + entry.what);
    check(entry);
    ++files;
  }
  // Without this, a family that the manifest no longer lists would pass without a single run.
  EXPECT_GT(files, 0);
}

// 11 families, each uncapped and capped, make 22 tests. Test names may hold only letters, digits
// and underscores, hence the replacement: "xls-ole" with the cap becomes "xls_ole_capped".
INSTANTIATE_TEST_SUITE_P(families, hostile_corpus,
                         testing::Combine(testing::ValuesIn(families), testing::Bool()),
                         [](const auto& info) {
                           std::string name = std::get<0>(info.param);
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name + (std::get<1>(info.param) ? "_capped" : "");
                         });

// Workbooks that need more memory than the address space they are given:
// std::bad_alloc inside a reader must end as the open failure, too large.
TEST(hostile_corpus_memory, a_workbook_past_the_memory_left_is_too_large_not_an_abort) {
#ifdef O2T_SANITIZED
  GTEST_SKIP() << "the sanitizers reserve more address space than the cap";
#endif
  const std::string prefix = "too_large_within:";
  int files = 0;
  for (const corpus_entry& entry : manifest()) {
    if (family_of(entry.name) != memory_family) continue;
    SCOPED_TRACE(entry.name + ": " + entry.what);
    ASSERT_TRUE(entry.expectation.starts_with(prefix));
    // The number after the prefix is in MiB: "too_large_within:64" gives 64 << 20 = 67108864
    // bytes.
    const std::uint64_t cap = std::stoull(entry.expectation.substr(prefix.size())) << 20;
    const limited_result run = run_limited(built_program("orvik2telmaro"),
                                           {"-t", credential, "-d", "example.com", "-f",
                                            std::string(HOSTILE_CORPUS_DIR) + "/" + entry.name},
                                           cap, std::chrono::seconds(120));
    // An exception that nobody caught would end in abort() and show here as SIGABRT.
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, 1);
    const auto lines = split_lines(gbk_to_utf8(run.out));
    // Fatal, because the lines are indexed below.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], open_failure_message);
    EXPECT_TRUE(lines[1].starts_with("原因: 文件“")) << lines[1];
    EXPECT_NE(lines[1].find("”超出了可以读取的大小"), std::string::npos) << lines[1];
    ++files;
  }
  EXPECT_GT(files, 0);
}

// Both tests above skip entries of families they do not know, so a misspelt or new family would go
// unrun in silence; here it fails.
TEST(hostile_corpus_manifest, lists_every_file_under_a_family_that_runs) {
  ASSERT_FALSE(manifest().empty()) << "no manifest in " << HOSTILE_CORPUS_DIR;
  for (const corpus_entry& entry : manifest()) {
    SCOPED_TRACE(entry.name);
    const std::string family = family_of(entry.name);
    EXPECT_TRUE(family == memory_family || std::ranges::find(families, family) != std::end(families));
  }
}

}  // namespace
