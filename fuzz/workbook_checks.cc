#include "workbook_checks.h"

#include <cstdlib>
#include <string>
#include <variant>

namespace {

void require(bool holds) {
  if (!holds) std::abort();
}

bool holds_value(const cell_value& cell) {
  if (is_empty(cell)) return false;
  const auto* text = std::get_if<std::string>(&cell);
  return text == nullptr || !text->empty();
}

}  // namespace

void check_error(const workbook_error& error) {
  for (const char c : error.detail) require(c >= 0x20 && c <= 0x7E);
}

void check_sheet(const sheet& read) {
  const std::uint32_t rows = read.row_count();
  require(read.row(rows).empty());
  require((rows == 0) == (read.width() == 0));
  if (rows == 0) return;
  for (const std::uint32_t row : {std::uint32_t{0}, std::uint32_t{1}, rows - 1}) {
    if (row >= rows) continue;
    const auto values = read.row(row);
    require(values.size() == read.width());
    if (row == rows - 1) {
      bool any = false;
      for (const auto& cell : values) any = any || holds_value(cell);
      require(any);
    }
  }
}

void check_workbook(const workbook_result& result) {
  if (!result) {
    check_error(result.error());
    return;
  }
  for (const sheet& read : result->sheets) check_sheet(read);
}
