#include "app/run.h"

#include "api/https_client.h"
#include "app/credential.h"
#include "app/header_check.h"
#include "app/input_checks.h"
#include "app/options.h"
#include "app/preview.h"
#include "app/send_row.h"
#include "app/texts.h"
#include "common/print_gbk.h"
#include "record/cell_text.h"
#include "record/record_form.h"
#include "workbook/workbook.h"

namespace {

api_form domain_form(const options& given) {
  api_form domain_data;
  domain_data.set("login_token", given.login_token);
  domain_data.set("domain", given.domain_name);
  domain_data.set("format", "json");
  domain_data.set("lang", "en");
  return domain_data;
}

// A record request that got no reply, listed again at the end so the
// person can check it on the service.
struct unfinished_record {
  std::string sheet;
  std::uint32_t row;
  std::string host, type, value;
};

void print_unfinished(const std::vector<unfinished_record>& unfinished) {
  if (unfinished.empty()) return;
  print_gbk(unfinished_heading(unfinished.size()));
  for (const auto& record : unfinished)
    print_gbk(unfinished_record_line({record.sheet, record.row}, record.host, record.type, record.value));
}

// Sends every data row of every sheet, in order. Stops at the first sheet
// whose header is not the export's, or when a request failure means no
// further request may go out.
int send_sheets(const workbook& book, const options& given, const https_client& client,
                const run_settings& settings, std::size_t rows_to_send) {
  std::vector<unfinished_record> unfinished;
  for (const sheet& current : book.sheets) {
    sheet_row_reader rows(current);
    if (check_if_orvik(rows.row(0)) != 1) return exit_failed;
    for (std::uint32_t row = 1; row < current.row_count(); ++row) {
      const std::vector<cell_value>& row_value = rows.row(row);
      client.set_another_request_follows(--rows_to_send > 0);
      const send_outcome outcome =
          message_handle(row_value, given.login_token, given.domain_name, client, row_origin{current.name(), row});
      if (outcome == send_outcome::failed_stop_run) return exit_failed;
      if (outcome == send_outcome::failed)
        unfinished.push_back({current.name(), row, cell_text(cell_at(row_value, column::host)),
                              cell_text(cell_at(row_value, column::type)),
                              cell_text(cell_at(row_value, column::value))});
    }
  }
  print_gbk(tip(settings.docs_address));
  print_unfinished(unfinished);
  return unfinished.empty() ? exit_ok : exit_failed;
}

// The same walk as send_sheets, printing instead of sending.
int preview_sheets(const workbook& book, const options& given) {
  // Nobody waits on a preview line by line; a hundred thousand writes of
  // one line each would cost more than reading the workbook.
  set_console_buffered(true);
  preview_report report;
  std::size_t data_rows = 0;
  for (const sheet& current : book.sheets) data_rows += current.row_count() > 0 ? current.row_count() - 1 : 0;
  report.reserve(data_rows);
  report.domain(domain_form(given));
  record_form record;  // refilled for every row
  for (const sheet& current : book.sheets) {
    sheet_row_reader rows(current);
    if (check_if_orvik(rows.row(0)) != 1) return exit_failed;
    report.sheet(current.name());
    for (std::uint32_t row = 1; row < current.row_count(); ++row) {
      const std::vector<cell_value>& row_value = rows.row(row);
      const row_origin origin{current.name(), row};
      fill_record_form(record, row_value, given.login_token, given.domain_name);
      if (record.line.unreadable) print_gbk(unreadable_line_warning(cell_at(row_value, column::line), origin));
      report.record(record, origin);
    }
  }
  report.summary();
  return exit_ok;
}

// Before the first request (or request line): what the credential and the
// domain look like. Values left out, as a preview may, are not judged.
void print_input_warnings(const options& given) {
  if (!given.login_token.empty() && credential_looks_wrong(given.login_token)) print_gbk(credential_warning());
  if (given.domain_name.empty()) return;
  const domain_problems problems = domain_problems_of(given.domain_name);
  if (problems.any()) print_gbk(domain_warning(given.domain_name, problems));
}

int run_steps(std::span<char* const> arguments, const run_settings& settings) {
  auto parsed = parse_options(arguments);
  if (!parsed) {
    print_gbk(use_tip);
    print_gbk(option_error_text(parsed.error()));
    return exit_option_error;
  }
  options& given = *parsed;
  if (given.utf8) set_console_encoding(console_encoding::utf8);
  if (given.version) {
    print_gbk(version_line);
    return exit_ok;
  }
  for (int i = 0; i < given.help_requests; ++i) {
    print_gbk(use_tip);
    print_gbk(more_options_line);
  }
  if (given.login_token == token_from_stdin) {
    credential_input typed = read_credential_from_stdin();
    if (typed.interrupted_by != 0) return 128 + typed.interrupted_by;
    given.login_token = typed.line.value_or("");
  }
  hide_token(given.login_token);

  // A preview sends nothing, so it needs only the file.
  const bool values_missing =
      given.file_name.empty() || (!given.preview && (given.login_token.empty() || given.domain_name.empty()));
  if (values_missing) {
    print_gbk(use_tip);
    // Asking for help and getting it is no failure; leaving out a value is.
    return given.help_requests > 0 ? exit_ok : exit_option_error;
  }

  const workbook_result book = open_workbook(given.file_name);
  if (!book) {
    print_gbk(open_failure_message);
    print_gbk(open_failure_reason(book.error()));
    return exit_failed;
  }
  print_input_warnings(given);
  if (given.preview) return preview_sheets(*book, given);

  std::size_t rows_to_send = 0;
  for (const sheet& current : book->sheets) rows_to_send += current.row_count() > 1 ? current.row_count() - 1 : 0;
  const https_client client(settings.service);
  client.set_another_request_follows(rows_to_send > 0);
  if (send_domain(domain_form(given), client) == send_outcome::failed_stop_run) return exit_failed;
  return send_sheets(*book, given, client, settings, rows_to_send);
}

}  // namespace

int run(std::span<char* const> arguments, const run_settings& settings) {
  const int status = run_steps(arguments, settings);
  set_console_buffered(false);  // writes out what a preview collected
  if (!console_failed()) return status;
  // Replies the person could not see make no successful run, and a line
  // shown as "?" must not pass for what the tool meant to say.
  print_gbk(console_failure_message);
  return status == exit_ok ? exit_failed : status;
}
