#include "workbook_checks.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

namespace {

void require(bool holds) {
  if (!holds) std::abort();
}

bool holds_value(const cell_value& cell) {
  if (is_empty(cell)) return false;
  const auto* text = std::get_if<std::string>(&cell);
  return text == nullptr || !text->empty();
}

// Cell for cell, numbers bit for bit: a NaN read from a file is a value
// like any other, though it never equals itself.
bool same_cells(const std::vector<cell_value>& a, const std::vector<cell_value>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto* x = std::get_if<double>(&a[i]);
    const auto* y = std::get_if<double>(&b[i]);
    if (x != nullptr && y != nullptr ? std::bit_cast<std::uint64_t>(*x) != std::bit_cast<std::uint64_t>(*y)
                                     : a[i] != b[i])
      return false;
  }
  return true;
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
  // Walking the first rows in order with one reader, as the run does,
  // gives what looking each row up alone gives, and so does stepping back.
  sheet_row_reader walk(read);
  const std::uint32_t walked = rows < 64 ? rows : 64;
  for (std::uint32_t row = 0; row < walked; ++row) require(same_cells(walk.row(row), read.row(row)));
  require(same_cells(walk.row(0), read.row(0)));
  require(same_cells(walk.row(rows - 1), read.row(rows - 1)));
}

void check_workbook(const workbook_result& result) {
  if (!result) {
    check_error(result.error());
    return;
  }
  for (const sheet& read : result->sheets) check_sheet(read);
}
