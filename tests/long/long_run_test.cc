// A long run: 100,000 records against the sandbox, 60,000 of them from a
// legacy workbook of two sheets and 40,000 from one .xlsx sheet, the two
// runs side by side. Every form arrives exactly once, in sheet and row
// order, as the conversion makes it, and the tool's memory stays flat
// while it sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <thread>

#include "record/cell_text.h"
#include "record/line_table.h"
#include "support/export_writer.h"
#include "support/sandbox_process.h"
#include "support/subprocess.h"

namespace {

constexpr std::size_t xls_records = 60'000;
constexpr std::size_t xls_rows_per_sheet = 30'000;
constexpr std::size_t xlsx_records = 40'000;

struct record {
  std::string host, type;
  double ttl;
  std::string value;
  std::optional<double> priority;
  int line;
};

// Record k of the export: a realistic mix, with line IDs both in the
// table and not.
record make_record(std::size_t k) {
  static const char* const types[] = {"A", "AAAA", "CNAME", "MX", "TXT"};
  record r{std::string("h").append(std::to_string(k)), types[k % 5], 600.0 + static_cast<double>(k % 7) * 60, {}, {},
           static_cast<int>(k % 210) + 1};
  const std::string n = std::to_string(k);
  if (r.type == "A") {
    r.value = "10." + std::to_string((k >> 16) & 255) + "." + std::to_string((k >> 8) & 255) + "." +
              std::to_string(k & 255);
  } else if (r.type == "AAAA") {
    // Groups of at most four digits, or telmaro refuses the address.
    r.value = "2001:db8::" + std::to_string(k / 10000) + ":" + std::to_string(k % 10000);
  } else if (r.type == "CNAME") {
    r.value = "c" + n + ".example.net.";
  } else if (r.type == "MX") {
    r.value = "mx" + n + ".example.net.";
    r.priority = static_cast<double>(k % 50) + 1;
  } else {
    r.value = "v=长文本 " + n + " " + std::string(k % 200, 'x');
  }
  return r;
}

form_fields expected_form(const record& r) {
  return {{"login_token", "12345,long-run-token"}, {"domain", "example.com"}, {"sub_domain", r.host},
          {"record_type", r.type}, {"record_line", std::string(lookup_line(r.line))}, {"value", r.value},
          {"mx", r.priority ? number_text(*r.priority) : std::string()}, {"ttl", number_text(r.ttl)},
          {"format", "json"}, {"lang", "en"}};
}

std::string write_xls_part() {
  const std::string records_path = scratch_path("long-records.tsv");
  {
    std::ofstream out(records_path);
    for (std::size_t k = 0; k < xls_records; ++k) {
      const record r = make_record(k);
      out << r.host << '\t' << r.type << '\t' << r.ttl << '\t' << r.value << '\t'
          << (r.priority ? std::to_string(*r.priority) : std::string()) << '\t' << r.line << '\n';
    }
  }
  const std::string path = scratch_path("long.xls");
  const process_result written =
      run_process(O2T_PYTHON,
                  {source_path("tests/long/write_long_xls.py"), records_path, path, std::to_string(xls_rows_per_sheet)},
                  std::nullopt, std::chrono::minutes(5));
  EXPECT_EQ(written.exit_status, 0) << written.err;
  return path;
}

std::string write_xlsx_part() {
  sheet_rows sheet{"记录", {export_header()}};
  for (std::size_t k = xls_records; k < xls_records + xlsx_records; ++k) {
    const record r = make_record(k);
    sheet.rows.push_back(record_row(r.host, r.type, r.ttl, r.value,
                                    r.priority ? cell_value(*r.priority) : cell_value(), static_cast<double>(r.line)));
  }
  return write_xlsx("long.xlsx", {sheet});
}

struct long_run {
  process_result result;
  std::vector<long> resident_kib;  // sampled every 200 ms
};

long_run run_against(const sandbox_process& sandbox, const std::string& path) {
  long_run run;
  run.result = run_process(
      built_program("o2t_run_against"),
      {sandbox.base_url(), sandbox.ca_file(), "-t", "12345,long-run-token", "-d", "example.com", "-f", path},
      std::nullopt, std::chrono::minutes(15), [&](pid_t pid) {
        const long kib = resident_kib(pid);
        if (kib > 0) run.resident_kib.push_back(kib);
      });
  return run;
}

void check_run(const long_run& run, const sandbox_process& sandbox, std::size_t first, std::size_t count) {
  EXPECT_EQ(run.result.exit_status, 0);
  EXPECT_EQ(run.result.err, "");
  const auto requests = sandbox.requests();
  ASSERT_TRUE(requests) << requests.error();
  ASSERT_EQ(requests->size(), 1 + count);
  EXPECT_EQ((*requests)[0].path, "/api/Domain.Create");
  std::size_t mismatches = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const logged_request& request = (*requests)[i + 1];
    const bool same = request.path == "/api/Record.Create" && decode_form(request.body) == expected_form(make_record(first + i));
    if (!same && ++mismatches <= 3) ADD_FAILURE() << "record " << first + i << ": " << request.body;
  }
  EXPECT_EQ(mismatches, 0u);

  // Flat while sending: after the first tenth of the run (the workbook is
  // read and the first requests are out), resident memory grows by less
  // than 2 MiB to the end.
  ASSERT_GT(run.resident_kib.size(), 20u);
  const auto settled = run.resident_kib.begin() + static_cast<std::ptrdiff_t>(run.resident_kib.size() / 10);
  const long at_start = *settled;
  const long highest = *std::max_element(settled, run.resident_kib.end());
  EXPECT_LT(highest - at_start, 2048) << "from " << at_start << " KiB to " << highest << " KiB";
  std::cout << "resident memory while sending " << count << " records: " << at_start << " KiB after the first tenth, "
            << highest << " KiB at most, " << run.resident_kib.back() << " KiB at the end\n";
}

}  // namespace

TEST(long_run, every_form_arrives_once_in_order_with_flat_memory) {
  const std::string xls = write_xls_part();
  const std::string xlsx = write_xlsx_part();
  auto xls_sandbox = sandbox_process::start({.lifetime_seconds = 1200});
  auto xlsx_sandbox = sandbox_process::start({.lifetime_seconds = 1200});
  ASSERT_TRUE(xls_sandbox) << xls_sandbox.error();
  ASSERT_TRUE(xlsx_sandbox) << xlsx_sandbox.error();

  long_run xlsx_run;
  std::thread second([&] { xlsx_run = run_against(*xlsx_sandbox, xlsx); });
  const long_run xls_run = run_against(*xls_sandbox, xls);
  second.join();

  {
    SCOPED_TRACE("xls, two sheets");
    check_run(xls_run, *xls_sandbox, 0, xls_records);
  }
  {
    SCOPED_TRACE("xlsx, one sheet");
    check_run(xlsx_run, *xlsx_sandbox, xls_records, xlsx_records);
  }
}
