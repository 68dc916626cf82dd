/*
 * Turns each request into a printed line and counts it for the closing summary. The domain and
 * record requests share append_preview_line, which masks the credential and quotes values that
 * would be hard to read. Each record's place is kept in order, so that a warning that refers to an
 * earlier record by index can name its sheet and row. A sheet has to be announced before its
 * records, because they are counted into the latest one.
 */
#include "app/preview.h"

#include <array>

#include "app/credential.h"
#include "app/texts.h"
#include "common/print_gbk.h"

namespace {

// Bytes that make a value quoted: spaces, controls, quotes, backslashes.
constexpr std::array<bool, 256> quoted_bytes = [] {
  // Filled at compile time, so the test is one lookup a byte. Bytes from 0x80 up stay false, which
  // leaves Chinese text unquoted.
  std::array<bool, 256> table{};
  for (int c = 0; c <= ' '; ++c) table[c] = true;
  table['"'] = table['\\'] = table[0x7F] = true;
  return table;
}();

// An empty value needs no quotes and shows as nothing after the "=". The cast to unsigned char
// keeps UTF-8 bytes from becoming negative indexes where char is signed.
bool needs_quotes(std::string_view value) {
  for (const char c : value)
    if (quoted_bytes[static_cast<unsigned char>(c)]) return true;
  return false;
}

// Values with spaces, quotes or control characters are quoted and escaped,
// so that leading and trailing spaces stay visible.
void append_shown_value(std::string& out, std::string_view value) {
  if (!needs_quotes(value)) {
    out += value;
    return;
  }
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  for (const char c : value) {
    const auto u = static_cast<unsigned char>(c);
    // Escaped so that a quote inside the value cannot be taken for the closing one, nor a real
    // backslash for the start of an escape.
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (u < ' ' || u == 0x7F) {
      out += "\\x";
      // High half first, then the low one: byte 0x1B becomes \x1b.
      out += hex[u >> 4];
      out += hex[u & 0xF];
    } else {
      out += c;
    }
  }
  out += '"';
}

// Keys stay in the order they first appear, which is also the order the summary lists them in. The
// search costs time by the number of different keys, not of records.
void count(std::vector<std::pair<std::string, std::size_t>>& tally, std::string_view key) {
  for (auto& [name, n] : tally) {
    if (name == key) {
      ++n;
      return;
    }
  }
  tally.emplace_back(key, 1);
}

void append_preview_line(std::string& line, std::string_view operation, std::string_view where,
                         const api_form& form) {
  line += "预览 ";
  line += operation;
  if (!where.empty()) {
    line += ' ';
    line += where;
  }
  line += ':';
  // Must equal the name the forms give the credential field; under another name the token would be
  // printed like an ordinary value.
  constexpr std::string_view credential_field = "login_token";
  for (const auto& [name, value] : form.fields()) {
    line += ' ';
    line += name;
    line += '=';
    if (name == credential_field)
      line += shown_credential(value);
    else
      append_shown_value(line, value);
  }
}

}  // namespace

std::string preview_line(std::string_view operation, std::string_view where, const api_form& form) {
  std::string line;
  append_preview_line(line, operation, where, form);
  return line;
}

void preview_report::domain(const api_form& domain_data) {
  print_gbk(preview_line("Domain.Create", {}, domain_data));
}

// The index counts records over all sheets, from 0, in the order record() was called.
std::string preview_report::where(std::size_t index) const {
  const place& p = places_[index];
  return row_place({sheets_[p.sheet], p.row});
}

void preview_report::reserve(std::size_t records) {
  places_.reserve(records);
  zone_.reserve(records);
}

// Both vectors grow together, so one index serves for a sheet's name and its count.
void preview_report::sheet(std::string_view name) {
  sheets_.emplace_back(name);
  records_per_sheet_.push_back(0);
}

void preview_report::record(const record_form& record, row_origin origin) {
  // Without a sheet announced, the record's own origin opens one; otherwise back() and size() - 1
  // below would work on empty vectors.
  if (sheets_.empty()) sheet(origin.sheet);
  ++records_per_sheet_.back();
  // Stored for every record, with or without warnings, and before the checks, so that positions
  // here match the indexes zone_ reports.
  places_.push_back({static_cast<std::uint32_t>(sheets_.size() - 1), origin.row});
  const api_form& form = record.xls_data;
  const record_fields fields = fields_of(form);
  // Both buffers live as long as the report, so a row allocates nothing.
  here_.clear();
  append_row_place(here_, origin);
  const std::string& here = here_;
  line_.clear();
  append_preview_line(line_, "Record.Create", here, record.xls_data);
  print_gbk(line_);

  count(per_type_, fields.record_type);
  count(per_line_, record.line.name);
  if (record.line.fell_back) ++fell_back_;
  // The summary words unreadable cells as a part of those that fell back, so this count must not
  // exceed fell_back_.
  if (record.line.unreadable) {
    ++unreadable_lines_;
    ++warnings_;  // printed before the line, as in a real run
  }
  std::vector<record_warning> warnings = check_record(fields);
  // Warnings about the record alone come first, then those that depend on the zone's other
  // records.
  for (const record_warning& w : zone_.add(fields)) warnings.push_back(w);
  for (const record_warning& w : warnings) {
    ++warnings_;
    // Only these two kinds name another record; for the others `earlier` is not read and the text
    // does not use `other`.
    const std::string other = w.what == record_warning::kind::duplicate ||
                                      w.what == record_warning::kind::cname_beside_others
                                  ? where(w.earlier)
                                  : std::string();
    print_gbk(record_warning_line(here, w, form, other));
  }
}

void preview_report::summary() const {
  std::size_t records = 0;
  for (std::size_t n : records_per_sheet_) records += n;
  print_gbk(preview_total_line(records));
  for (std::size_t i = 0; i < sheets_.size(); ++i) print_gbk(preview_sheet_line(sheets_[i], records_per_sheet_[i]));
  print_gbk(preview_types_line(per_type_));
  print_gbk(preview_lines_line(per_line_));
  print_gbk(preview_fallback_line(fell_back_, unreadable_lines_));
  print_gbk(preview_warnings_line(warnings_));
}
