#include "app/run.h"

#include "api/https_client.h"
#include "api/send.h"
#include "app/header_check.h"
#include "app/options.h"
#include "app/texts.h"
#include "common/print_gbk.h"
#include "record/message_handle.h"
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

// Sends every data row of every sheet, in order. Stops at the first sheet
// whose header is not the export's, or when a request failure means no
// further request may go out.
int send_sheets(const workbook& book, const options& given, const https_client& client,
                const run_settings& settings) {
  bool any_failed = false;
  for (const sheet& current : book.sheets) {
    if (check_if_orvik(current.row(0)) != 1) return exit_failed;
    for (std::uint32_t row = 1; row < current.row_count(); ++row) {
      const send_outcome outcome = message_handle(current.row(row), given.login_token, given.domain_name,
                                                  client, row_origin{current.name(), row});
      if (outcome == send_outcome::failed_stop_run) return exit_failed;
      if (outcome == send_outcome::failed) any_failed = true;
    }
  }
  print_gbk(tip(settings.docs_address));
  return any_failed ? exit_failed : exit_ok;
}

}  // namespace

int run(std::span<char* const> arguments, const run_settings& settings) {
  const auto parsed = parse_options(arguments);
  if (!parsed) {
    print_gbk(use_tip);
    return exit_option_error;
  }
  const options& given = *parsed;
  for (int i = 0; i < given.help_requests; ++i) print_gbk(use_tip);
  if (given.file_name.empty() || given.login_token.empty() || given.domain_name.empty()) {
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

  const https_client client(settings.service);
  if (send_domain(domain_form(given), client) == send_outcome::failed_stop_run) return exit_failed;
  return send_sheets(*book, given, client, settings);
}
