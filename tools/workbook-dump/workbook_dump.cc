// workbook_dump PATH: opens a workbook through open_workbook() and prints
// what the reader made of it, one line per item, UTF-8, to standard output,
// so that a script can diff it against another reader's dump
// (scripts/oracle-compare). The format, fields separated by one tab:
//
//   sheet  NAME  ROWS  COLUMNS        for each sheet, in workbook order
//   ROW  COLUMN  KIND  VALUE          for each non-empty cell of its used range
//   error  KIND  DETAIL               instead, when the workbook does not open
//
// NAME and text values are JSON strings (escaped as Python's json.dumps
// does with ensure_ascii=False). ROW and COLUMN are zero-based. KIND is
// text, number (the shortest text that reads back as the same double),
// boolean (true or false) or error (Excel's numeric code). Error KINDs are
// the names of workbook_error::kind. Exit status: 0 when the workbook
// opened, 1 when it did not, 2 for a wrong command line.
#include <charconv>
#include <cstdio>
#include <string>
#include <variant>

#include "workbook/workbook.h"

namespace {

std::string json_string(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
          out += escape;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string shortest(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string_view kind_name(workbook_error::kind what) {
  switch (what) {
    case workbook_error::kind::cannot_read: return "cannot_read";
    case workbook_error::kind::not_a_workbook: return "not_a_workbook";
    case workbook_error::kind::unsupported: return "unsupported";
    case workbook_error::kind::encrypted: return "encrypted";
    case workbook_error::kind::too_large: return "too_large";
    case workbook_error::kind::corrupt: return "corrupt";
    case workbook_error::kind::no_worksheet: return "no_worksheet";
  }
  return "unknown";
}

// The KIND and VALUE fields of a non-empty cell.
std::string cell_fields(const cell_value& cell) {
  if (const auto* text = std::get_if<std::string>(&cell)) return "text\t" + json_string(*text);
  if (const auto* number = std::get_if<double>(&cell)) return "number\t" + shortest(*number);
  if (const auto* flag = std::get_if<bool>(&cell)) return std::string("boolean\t") + (*flag ? "true" : "false");
  return "error\t" + std::to_string(std::get<cell_error>(cell).code);
}

// Whole lines through fwrite: text may hold NUL characters.
void put_line(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: workbook_dump PATH\n", stdout);
    return 2;
  }
  const workbook_result book = open_workbook(argv[1]);
  if (!book) {
    put_line("error\t" + std::string(kind_name(book.error().what)) + "\t" + book.error().detail);
    return 1;
  }
  for (const sheet& each : book->sheets) {
    put_line("sheet\t" + json_string(each.name()) + "\t" + std::to_string(each.row_count()) + "\t" +
             std::to_string(each.width()));
    for (std::uint32_t row = 0; row < each.row_count(); ++row) {
      const std::vector<cell_value> cells = each.row(row);
      for (std::uint32_t column = 0; column < cells.size(); ++column)
        if (!is_empty(cells[column]))
          put_line(std::to_string(row) + "\t" + std::to_string(column) + "\t" + cell_fields(cells[column]));
    }
  }
  return 0;
}
