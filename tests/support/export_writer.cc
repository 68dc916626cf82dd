/*
 * Turns cell values held in memory into a workbook on disk. A test builds its rows with the header
 * and record helpers, which share one column order, and passes them on grouped into sheets. Each
 * value's place in the vectors is its place in the sheet, counted from zero, so rows[1][3] lands
 * in cell D2. Trouble is recorded as a non-fatal test failure, so a path comes back even when no
 * usable workbook was written.
 */
#include "support/export_writer.h"

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include "support/subprocess.h"

std::vector<cell_value> export_header() {
  return {std::string("主机记录"), std::string("类型"), std::string("TTL"),
          std::string("记录值"),  std::string("优先级"), std::string("线路")};
}

std::vector<cell_value> record_row(cell_value host, cell_value type, cell_value ttl, cell_value value,
                                   cell_value priority, cell_value line) {
  return {std::move(host), std::move(type), std::move(ttl), std::move(value), std::move(priority), std::move(line)};
}

std::string write_xlsx(const std::string& file_name, const std::vector<sheet_rows>& sheets) {
  const std::string path = scratch_path(file_name);
  lxw_workbook* book = workbook_new(path.c_str());
  if (!book) {
    ADD_FAILURE() << "libxlsxwriter cannot create " << path;
    return path;
  }
  for (const auto& sheet : sheets) {
    lxw_worksheet* worksheet = workbook_add_worksheet(book, sheet.name.c_str());
    if (!worksheet) {
      ADD_FAILURE() << "libxlsxwriter refuses the sheet name " << sheet.name;
      continue;
    }
    for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
      for (std::size_t c = 0; c < sheet.rows[r].size(); ++c) {
        const auto row = static_cast<lxw_row_t>(r);
        const auto col = static_cast<lxw_col_t>(c);
        const cell_value& cell = sheet.rows[r][c];
        if (const auto* text = std::get_if<std::string>(&cell)) {
          worksheet_write_string(worksheet, row, col, text->c_str(), nullptr);
        } else if (const auto* number = std::get_if<double>(&cell)) {
          worksheet_write_number(worksheet, row, col, *number, nullptr);
        } else if (const auto* flag = std::get_if<bool>(&cell)) {
          worksheet_write_boolean(worksheet, row, col, *flag ? 1 : 0, nullptr);
        } else if (std::holds_alternative<cell_error>(cell)) {
          ADD_FAILURE() << "libxlsxwriter writes no error cells; use a fixture file";
        }
      }
    }
  }
  // libxlsxwriter builds the file only here and frees the workbook too, so a refused sheet skips
  // to the next one instead of returning early.
  if (workbook_close(book) != LXW_NO_ERROR) ADD_FAILURE() << "libxlsxwriter cannot write " << path;
  return path;
}
