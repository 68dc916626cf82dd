// Every text the tool shows the person, as UTF-8; print_gbk writes them
// out. Fixed lines are constants here; a text that depends on a value is a
// function of it, in the .cc file of its topic:
//   texts.cc           the closing note, why a workbook did not open, option errors
//   transfer_texts.cc  where a row is, retries, requests that got no reply
//   record_texts.cc    what the checks found in a record, an unreadable line cell
//   preview_texts.cc   the preview's totals
//   outcome_texts.cc   a refused header, a stop on a signal, the recap, the progress line
// No text ever holds the form: the credential is in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/https_client.h"
#include "app/input_checks.h"
#include "app/options.h"
#include "common/cell_value.h"
#include "workbook/workbook.h"

class api_form;
struct record_warning;

// The usage line. The comma between "ID" and "token" is full-width.
inline constexpr std::string_view use_tip =
    "使用方法: -t <login_token> -d <域名> -f <xls文件>,注意login_token由ID，token组成,逗号分割哦";

inline constexpr std::string_view header_message =
    "检测到您上传的不是orvik导出的文件哦，请上传正确格式的excel文件";

inline constexpr std::string_view open_failure_message =
    "Error: 没有找到该文件或读取文件失败，请输入正确的xls文件路径";

// Printed last when a line could not be converted to GBK or written in
// full; its ASCII half still reads when no GBK converter works at all.
inline constexpr std::string_view console_failure_message =
    "Error: 有输出未能转换为GBK或未能完整写出 (some output could not be converted to GBK or written)";

// Asked when -t - reads the credential from a terminal.
inline constexpr std::string_view credential_prompt =
    "请输入login_token（ID和token，用逗号分割），输入的内容不会显示:";

inline constexpr std::string_view version_line = "orvik2telmaro " ORVIK2TELMARO_VERSION;

// The closing note, three lines, the last two starting with a tab.
std::string tip(std::string_view docs_address);

// Why the workbook at `file_name` (as given) could not be opened, in the
// person's words; printed on the line after open_failure_message.
std::string open_failure_reason(const workbook_error& error, std::string_view file_name);

// Printed after the usage line that -h asks for: the options it leaves out.
inline constexpr std::string_view more_options_line =
    "其他选项: -p/--preview 只检查并显示将要发送的请求，不发送; -u/--utf8 输出UTF-8; --version 显示版本。详见 man orvik2telmaro";

// What was wrong with the command line, printed after the usage line: the
// option not known, the option that lacks its value, the prefix that names
// several options, the arguments left over.
std::string option_error_text(const option_error& error);

// Said before the first request when the credential does not look like
// "ID,token" with a numeric ID.
std::string credential_warning();

// Said before the first request when the domain looks mistyped, naming
// each way it does.
std::string domain_warning(std::string_view domain, const domain_problems& problems);

// Where a data row is, for messages.
struct row_origin {
  std::string_view sheet;
  std::uint32_t row = 0;  // zero-based, as the sheet counts rows
};

// "工作表“S”第N行": where a row is, counted as a spreadsheet shows rows.
std::string row_place(row_origin origin);
void append_row_place(std::string& out, row_origin origin);

// Why a request got no reply, in a few words.
std::string_view transfer_failure_text(transfer_failure::kind what);

// How messages name the two kinds of request.
std::string domain_request_name();
std::string record_request_name(row_origin origin);

// Said before a request is tried again after `wait_seconds`.
std::string retry_notice(const transfer_failure& failure, std::string_view request, int wait_seconds);

std::string domain_failure_message(const transfer_failure& failure);
std::string record_failure_message(const transfer_failure& failure, row_origin origin, bool run_stops);

// Printed after the header message: which sheet, and what is wrong with it.
std::string empty_sheet_reason(std::string_view sheet);
std::string wrong_header_reason(std::string_view sheet, const std::vector<cell_value>& first_row);

// The stop message when SIGINT (Ctrl-C) or SIGTERM ends a run.
std::string signal_stop_message(int signal_number);

// The recap that ends every run that sent something (see run_outcome.h).
struct recap_counts {
  std::size_t sent = 0;       // requests that may have reached telmaro
  std::size_t succeeded = 0;  // replies with "completely success"
  std::size_t refused = 0;    // replies without it
  std::size_t unknown = 0;    // sent, no reply: may or may not have been carried out
  std::size_t not_sent = 0;   // requests that never left
};
std::string recap_counts_line(const recap_counts& counts);
std::string recap_all_succeeded_line(std::size_t sent);
// `reply` as received; the heading shortens it and keeps it on one line.
std::string recap_refusal_heading(std::size_t count, std::string_view reply);
std::string recap_unknown_heading(std::size_t count);
std::string recap_not_sent_heading(std::size_t count);
// One request of a list: a record with its place and fields, or the
// domain creation request.
std::string recap_record_line(row_origin origin, std::string_view host, std::string_view type,
                              std::string_view line, std::string_view value);
std::string recap_domain_line(std::string_view domain);

// The status line on the terminal: records done of `total`, the time so
// far and the time left (negative: not known yet), and how long the
// current reply has been awaited (negative: none is awaited long).
std::string progress_text(std::size_t done, std::size_t total, long elapsed_seconds, long left_seconds,
                          long waiting_seconds);

// What a record warning says about the record `form`; `other` is the place
// of the earlier record a duplicate or a CNAME clash refers to.
std::string record_warning_text(const record_warning& warning, const api_form& form, std::string_view other);

// The warning line for a record at `here` (see row_place).
std::string record_warning_line(std::string_view here, const record_warning& warning, const api_form& form,
                                std::string_view other);

// Said before the first request for a formula cell stored without a cached
// result, which goes out as an empty cell; `row` is zero-based, `column`
// the column's letters ("C").
std::string formula_without_result_warning(std::string_view sheet, std::uint32_t row, std::string_view column);

// The warning shown when a line cell is neither a line ID nor a line name.
std::string unreadable_line_warning(const cell_value& line_cell, row_origin origin);

// The preview's totals, one function for each line: the requests a real
// run would send, each sheet's records, the records of each type and
// line (in order of first appearance), the records that fell back to the
// default line, and the number of warnings.
using preview_tally = std::vector<std::pair<std::string, std::size_t>>;
std::string preview_total_line(std::size_t records);
std::string preview_sheet_line(std::string_view sheet, std::size_t records);
std::string preview_types_line(const preview_tally& per_type);
std::string preview_lines_line(const preview_tally& per_line);
std::string preview_fallback_line(std::size_t fell_back, std::size_t unreadable);
std::string preview_warnings_line(std::size_t warnings);
