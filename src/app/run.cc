#include "app/run.h"

#include <optional>

#include "api/https_client.h"
#include "app/credential.h"
#include "app/formula_warnings.h"
#include "app/input_checks.h"
#include "app/options.h"
#include "app/preview.h"
#include "app/progress_line.h"
#include "app/run_outcome.h"
#include "app/send_row.h"
#include "app/stop_signals.h"
#include "app/texts.h"
#include "app/workbook_check.h"
#include "common/print_gbk.h"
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

// Asked while a request is under way and during retry waits: keeps the
// progress line moving and abandons the request once a stop signal came.
class run_watch final : public transfer_watch {
 public:
  explicit run_watch(progress_line& progress) : progress_(progress) {}
  bool keep_going(double seconds_waiting) const override {
    progress_.waiting(seconds_waiting);
    return stop_signal() == 0;
  }

 private:
  progress_line& progress_;
};

std::size_t data_rows(const workbook& book) {
  std::size_t rows = 0;
  for (const sheet& current : book.sheets) rows += current.row_count() > 0 ? current.row_count() - 1 : 0;
  return rows;
}

// Sends the domain creation request, then every data row of every sheet,
// in order, until the walk ends or a stop rule, a console that cannot be
// written or a stop signal ends it; then the one ending prints the recap.
int send_sheets(const workbook& book, const options& given, const run_settings& settings) {
  const https_client client(settings.service);
  const scoped_stop_signals signals;
  // Nothing was sent yet: a stop now needs no recap.
  if (stop_signal() != 0) return 128 + stop_signal();
  if (console_write_failed()) return exit_failed;

  run_outcome outcome(book, given.domain_name);
  progress_line progress(data_rows(book));
  const run_watch watch(progress);
  const auto end = [&](run_ending ending) {
    progress.finish();
    if (ending == run_ending::signalled) print_gbk(signal_stop_message(stop_signal()));
    return outcome.finish(ending, stop_signal(), settings.docs_address);
  };
  // Before each request: nothing goes out after a stop signal, or whose
  // reply nobody could see.
  const auto must_stop = [&](walk_place next) -> std::optional<run_ending> {
    if (stop_signal() != 0) {
      outcome.not_sent_from(next);
      return run_ending::signalled;
    }
    if (console_write_failed()) {
      outcome.not_sent_from(next);
      return run_ending::stopped;
    }
    return std::nullopt;
  };
  // After a request that got no reply.
  const auto failure_ending = [&](const transfer_failure& failure) {
    return stop_signal() != 0 || failure.what == transfer_failure::kind::aborted ? run_ending::signalled
                                                                                  : run_ending::stopped;
  };

  // Each request but the last has the connection for the next one opened
  // while its reply is awaited.
  std::size_t rows_left = data_rows(book);
  client.set_another_request_follows(rows_left > 0);
  const api_form domain_data = domain_form(given);
  const walk_place domain_place;
  const post_result domain_reply = send_domain(domain_data, client, &watch);
  if (!domain_reply) {
    outcome.no_reply(domain_place, domain_reply.error());
    outcome.not_sent_from({0, 1});
    return end(failure_ending(domain_reply.error()));
  }
  outcome.replied(domain_place, domain_reply->body);

  record_form record;  // refilled for every row
  for (std::uint32_t s = 0; s < book.sheets.size(); ++s) {
    const sheet& current = book.sheets[s];
    sheet_row_reader rows(current);
    for (std::uint32_t row = 1; row < current.row_count(); ++row) {
      const walk_place place{s, row};
      if (const auto ending = must_stop(place)) return end(*ending);
      const std::vector<cell_value>& row_value = rows.row(row);
      client.set_another_request_follows(--rows_left > 0);
      const post_result reply = message_handle(record, row_value, given.login_token, given.domain_name, client,
                                               row_origin{current.name(), row}, &watch);
      progress.record_done();
      if (reply) {
        outcome.replied(place, reply->body);
        continue;
      }
      outcome.no_reply(place, reply.error());
      if (stops_the_run(reply.error())) {
        outcome.not_sent_from({s, row + 1});
        return end(failure_ending(reply.error()));
      }
    }
  }
  // A signal during the last reply still ends as a signal.
  if (stop_signal() != 0) return end(run_ending::signalled);
  return end(run_ending::complete);
}

// The same walk as send_sheets, printing instead of sending.
int preview_sheets(const workbook& book, const options& given) {
  // Nobody waits on a preview line by line; a hundred thousand writes of
  // one line each would cost more than reading the workbook.
  set_console_buffered(true);
  preview_report report;
  report.reserve(data_rows(book));
  report.domain(domain_form(given));
  record_form record;  // refilled for every row
  for (const sheet& current : book.sheets) {
    sheet_row_reader rows(current);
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
// domain look like, and the formula cells that will go out empty. Values
// left out, as a preview may, are not judged.
void print_input_warnings(const options& given, const workbook& book) {
  if (!given.login_token.empty() && credential_looks_wrong(given.login_token)) print_gbk(credential_warning());
  if (!given.domain_name.empty()) {
    const domain_problems problems = domain_problems_of(given.domain_name);
    if (problems.any()) print_gbk(domain_warning(given.domain_name, problems));
  }
  for (const std::string& warning : formula_warnings(book)) print_gbk(warning);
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
    print_gbk(open_failure_reason(book.error(), given.file_name));
    return exit_failed;
  }
  if (!check_workbook(*book)) return exit_failed;
  print_input_warnings(given, *book);
  if (given.preview) return preview_sheets(*book, given);
  return send_sheets(*book, given, settings);
}

}  // namespace

int run(std::span<char* const> arguments, const run_settings& settings) {
  ignore_broken_pipes();
  const int status = run_steps(arguments, settings);
  set_console_buffered(false);  // writes out what a preview collected
  if (!console_failed()) return status;
  // Replies the person could not see make no successful run, and a line
  // shown as "?" must not pass for what the tool meant to say.
  print_gbk(console_failure_message);
  return status == exit_ok ? exit_failed : status;
}
