// Writes the synthetic export as .xlsx with libxlsxwriter, which keeps
// every text in a shared strings table. Reads the rows that rows.py prints
// (tab-separated, header first) from standard input; making them up is
// left to rows.py so that every writer holds the same cells.
//
// Usage: rows.py N | write_xlsxwriter OUT.xlsx
#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

// TTL, priority and line: numbers in an export; everything else is text.
bool numeric_column(int column) { return column == 2 || column == 4 || column == 5; }

std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_xlsxwriter OUT.xlsx < rows.tsv\n");
    return 2;
  }
  lxw_workbook* book = workbook_new(argv[1]);
  if (!book) return 1;
  lxw_worksheet* sheet = workbook_add_worksheet(book, "Sheet1");
  std::string line;
  lxw_row_t row = 0;
  bool ok = true;
  while (ok && std::getline(std::cin, line)) {
    const std::vector<std::string> fields = split_tabs(line);
    for (std::size_t c = 0; c < fields.size(); ++c) {
      if (fields[c].empty()) continue;
      const auto col = static_cast<lxw_col_t>(c);
      const lxw_error e = row > 0 && numeric_column(static_cast<int>(c))
                              ? worksheet_write_number(sheet, row, col, std::strtod(fields[c].c_str(), nullptr), nullptr)
                              : worksheet_write_string(sheet, row, col, fields[c].c_str(), nullptr);
      ok = ok && e == LXW_NO_ERROR;
    }
    ++row;
  }
  const lxw_error closed = workbook_close(book);
  if (!ok || closed != LXW_NO_ERROR) {
    std::fprintf(stderr, "write_xlsxwriter: %s\n", lxw_strerror(closed));
    return 1;
  }
  return 0;
}
