/*
 * Builds the sentences a run shows about a rejected sheet header, a stop signal, its results and
 * its progress. The functions return strings and leave the printing to their callers. Reply text
 * and record cells in the recap pass through one_line, so that each entry stays on one line, and
 * durations in the progress text pass through clock_text. No state is kept between calls, so they
 * may be called in any order.
 */
#include <csignal>
#include <cstdint>

#include "app/texts.h"
#include "common/utf8.h"
#include "record/line_cell.h"

namespace {

// Six titles joined by " | ", the separator and the number of columns wrong_header_reason uses, so
// the found and the expected header can be compared side by side. Change both together.
constexpr std::string_view expected_titles = "主机记录 | 类型 | TTL | 记录值 | 优先级 | 线路";

// A reply heading stays one readable line: past this many characters it
// is cut.
constexpr std::size_t reply_shown_characters = 160;

// `text` on one line: line breaks and other control characters become
// spaces; past `limit` characters it is cut, never inside a character.
std::string one_line(std::string_view text, std::size_t limit = reply_shown_characters) {
  std::string out;
  std::size_t characters = 0;
  // The limit counts characters, not bytes. With 160, a reply of exactly 160 characters leaves the
  // loop whole because nothing remains, while one of 161 gets its first 160 and then "…".
  for (std::string_view rest = text; !rest.empty(); ++characters) {
    if (characters == limit) {
      out += "…";
      break;
    }
    // At least one byte is taken each time, so a reported length of 0 cannot keep the loop from
    // ending.
    const std::size_t length = std::max<std::size_t>(utf8_char_length(rest), 1);
    const auto first = static_cast<unsigned char>(rest[0]);
    if (length == 1 && (first < ' ' || first == 0x7F))
      out += ' ';
    else
      out.append(rest.substr(0, length));
    rest.remove_prefix(length);
  }
  return out;
}

// Hours appear only when there are some, and minutes are padded only after hours: 65 gives "1:05"
// and 3725 gives "1:02:05". Expects no negative value; progress_text leaves out a negative time
// left before calling it.
std::string clock_text(long seconds) {
  const long hours = seconds / 3600, minutes = seconds / 60 % 60, rest = seconds % 60;
  std::string text = hours > 0 ? std::to_string(hours) + ":" : "";
  if (hours > 0 && minutes < 10) text += '0';
  text += std::to_string(minutes) + ":";
  if (rest < 10) text += '0';
  return text + std::to_string(rest);
}

}  // namespace

std::string empty_sheet_reason(std::string_view sheet) {
  return "工作表“" + std::string(sheet) + "”是空的，它的第一行应是表头: " + std::string(expected_titles);
}

std::string wrong_header_reason(std::string_view sheet, const std::vector<cell_value>& first_row) {
  std::string found;
  // A row with fewer than six cells is filled up with "（空）", so a missing cell reads like an empty
  // one; cells past the sixth are not shown.
  for (std::size_t i = 0; i < 6; ++i) {
    if (i > 0) found += " | ";
    const std::string shown = i < first_row.size() ? cell_display(first_row[i]) : std::string();
    found += shown.empty() ? "（空）" : shown;
  }
  return "工作表“" + std::string(sheet) + "”的表头是: " + found + "，应为: " + std::string(expected_titles);
}

std::string signal_stop_message(int signal_number) {
  // Every number but SIGINT is worded as SIGTERM, so handling a further signal needs a case here.
  const std::string_view what = signal_number == SIGINT ? "Ctrl-C（SIGINT）" : "SIGTERM";
  return "Error: 收到" + std::string(what) + "，已停止，不再发送请求";
}

std::string recap_counts_line(const recap_counts& counts) {
  return "结果: 发送了" + std::to_string(counts.sent) + "个请求，" + std::to_string(counts.succeeded) +
         "个返回completely success，" + std::to_string(counts.refused) + "个返回其他结果，" +
         std::to_string(counts.unknown) + "个没有收到回复；" + std::to_string(counts.not_sent) + "个请求没有发送";
}

std::string recap_all_succeeded_line(std::size_t sent) {
  return "全部" + std::to_string(sent) + "个请求都返回了completely success";
}

std::string recap_refusal_heading(std::size_t count, std::string_view reply) {
  return "以下" + std::to_string(count) + "个请求没有成功，telmaro返回: " + one_line(reply);
}

// Kept apart from the unsent requests below: without a reply the request may still have been
// carried out, so the user is told to check, whereas an unsent one certainly was not.
std::string recap_unknown_heading(std::size_t count) {
  return "以下" + std::to_string(count) + "个请求没有收到回复，不知道telmaro是否已执行，请到telmaro上核对:";
}

std::string recap_not_sent_heading(std::size_t count) {
  return "以下" + std::to_string(count) + "个请求没有发送，telmaro上没有执行:";
}

std::string recap_record_line(row_origin origin, std::string_view host, std::string_view type,
                              std::string_view line, std::string_view value) {
  std::string text = "\t";
  append_row_place(text, origin);
  // A cell may hold line breaks; the list keeps one line a row.
  constexpr std::size_t whole = SIZE_MAX;
  text += ": 主机记录 ";
  // With this limit the values are never cut, unlike a reply heading, so the user can find the
  // exact record again.
  text += one_line(host, whole);
  text += ", 类型 ";
  text += one_line(type, whole);
  text += ", 线路 ";
  text += one_line(line, whole);
  text += ", 记录值 ";
  text += one_line(value, whole);
  return text;
}

std::string recap_domain_line(std::string_view domain) {
  // Appended, not "\t" + string: g++ 12 -O2 warns falsely (-Wrestrict)
  // about that form when cross-compiling for Windows.
  std::string line = "\t";
  line += domain_request_name();
  line += ": 域名 ";
  line += domain;
  return line;
}

std::string progress_text(std::size_t done, std::size_t total, long elapsed_seconds, long left_seconds,
                          long waiting_seconds) {
  std::string text = "已处理 " + std::to_string(done) + "/" + std::to_string(total) + " 条记录，用时 " +
                     clock_text(elapsed_seconds);
  // A negative number means there is nothing to show, while 0 is a real value and is printed. The
  // progress line passes -1 until a first record is done, and for a wait under one second.
  if (left_seconds >= 0) text += "，约剩 " + clock_text(left_seconds);
  if (waiting_seconds >= 0) text += "，已等待回复 " + std::to_string(waiting_seconds) + " 秒";
  return text;
}
