#include "workbook/sheet.h"

#include <algorithm>
#include <functional>

namespace {

bool before(std::uint32_t row_a, std::uint32_t column_a, std::uint32_t row_b, std::uint32_t column_b) {
  return row_a < row_b || (row_a == row_b && column_a < column_b);
}

}  // namespace

std::string cell_reference(std::uint32_t row, std::uint32_t column) {
  std::string letters;
  for (std::uint32_t n = column + 1; n > 0; n = (n - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  return letters + std::to_string(std::uint64_t{row} + 1);
}

std::vector<cell_value> sheet::row(std::uint32_t row) const {
  std::vector<cell_value> values;
  sheet_row_reader(*this).read(row, values);
  return values;
}

sheet_row_reader::sheet_row_reader(const sheet& rows) : sheet_(rows) {}

const std::vector<cell_value>& sheet_row_reader::row(std::uint32_t row) {
  read(row, values_);
  return values_;
}

void sheet_row_reader::read(std::uint32_t row, std::vector<cell_value>& values) {
  const auto& cells = sheet_.cells_;
  if (row >= sheet_.row_count_) {
    values.clear();
    return;
  }
  values.resize(sheet_.width_);
  // A row read right after the one before it starts where that one ended;
  // any other row is searched for.
  if (row < next_row_ || (next_ < cells.size() && cells[next_].row < row)) {
    const auto it = std::lower_bound(cells.begin(), cells.end(), row,
                                     [](const sheet::stored_cell& cell, std::uint32_t r) { return cell.row < r; });
    next_ = static_cast<std::size_t>(it - cells.begin());
  }
  std::uint32_t column = 0;
  for (; next_ < cells.size() && cells[next_].row == row; ++next_) {
    const sheet::stored_cell& cell = cells[next_];
    if (cell.column >= sheet_.width_) continue;
    for (; column < cell.column; ++column) values[column] = std::monostate{};
    cell_value& value = values[column++];
    switch (cell.what) {
      case sheet::kind::text:
      case sheet::kind::shared_text: {
        const char* pool =
            cell.what == sheet::kind::text ? sheet_.text_pool_.data() : sheet_.shared_pool_->data();
        const std::string_view text(pool + cell.text_offset, cell.text_length);
        // Assigned into the string already there, so its room is reused.
        if (auto* held = std::get_if<std::string>(&value)) held->assign(text);
        else value.emplace<std::string>(text);
        break;
      }
      case sheet::kind::number:
        value = cell.number;
        break;
      case sheet::kind::boolean:
        value = cell.small != 0;
        break;
      case sheet::kind::error:
        value = cell_error{cell.small};
        break;
    }
  }
  for (; column < sheet_.width_; ++column) values[column] = std::monostate{};
  next_row_ = row + 1;
}

sheet_builder::sheet_builder(std::string name, std::shared_ptr<const std::string> shared_pool) {
  sheet_.name_ = std::move(name);
  sheet_.shared_pool_ = std::move(shared_pool);
}

bool sheet_builder::add(std::uint32_t row, std::uint32_t column, sheet::stored_cell cell) {
  if (row > max_row || column > max_column) return false;
  cell.row = row;
  cell.column = column;
  if (!sheet_.cells_.empty()) {
    const auto& last = sheet_.cells_.back();
    if (!before(last.row, last.column, row, column)) sorted_ = false;
  }
  sheet_.cells_.push_back(cell);
  return true;
}

bool sheet_builder::set_text(std::uint32_t row, std::uint32_t column, std::string_view text) {
  if (text.size() > UINT32_MAX) return false;
  sheet::stored_cell cell{};
  cell.what = sheet::kind::text;
  cell.text_offset = sheet_.text_pool_.size();
  cell.text_length = static_cast<std::uint32_t>(text.size());
  if (!add(row, column, cell)) return false;
  sheet_.text_pool_.append(text);
  return true;
}

bool sheet_builder::set_pooled_text(std::uint32_t row, std::uint32_t column, std::string_view text) {
  const std::string* pool = sheet_.shared_pool_.get();
  // std::less orders any two pointers, related or not.
  const bool in_pool = pool != nullptr && !text.empty() && !std::less<const char*>()(text.data(), pool->data()) &&
                       !std::less<const char*>()(pool->data() + pool->size(), text.data() + text.size());
  if (!in_pool) return set_text(row, column, text);
  if (text.size() > UINT32_MAX) return false;
  sheet::stored_cell cell{};
  cell.what = sheet::kind::shared_text;
  cell.text_offset = static_cast<std::uint64_t>(text.data() - pool->data());
  cell.text_length = static_cast<std::uint32_t>(text.size());
  return add(row, column, cell);
}

bool sheet_builder::set_number(std::uint32_t row, std::uint32_t column, double value) {
  sheet::stored_cell cell{};
  cell.what = sheet::kind::number;
  cell.number = value;
  return add(row, column, cell);
}

bool sheet_builder::set_boolean(std::uint32_t row, std::uint32_t column, bool value) {
  sheet::stored_cell cell{};
  cell.what = sheet::kind::boolean;
  cell.small = value ? 1 : 0;
  return add(row, column, cell);
}

bool sheet_builder::set_error(std::uint32_t row, std::uint32_t column, std::uint8_t code) {
  sheet::stored_cell cell{};
  cell.what = sheet::kind::error;
  cell.small = code;
  return add(row, column, cell);
}

bool sheet_builder::set_formula_without_result(std::uint32_t row, std::uint32_t column) {
  if (row > max_row || column > max_column) return false;
  sheet_.formulas_without_result_.push_back({row, column});
  return true;
}

std::expected<sheet, std::string> sheet_builder::finish() && {
  auto& cells = sheet_.cells_;
  if (!sorted_) {
    std::stable_sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) {
      return before(a.row, a.column, b.row, b.column);
    });
  }
  auto& formulas = sheet_.formulas_without_result_;
  const auto in_order = [](const cell_location& a, const cell_location& b) {
    return before(a.row, a.column, b.row, b.column);
  };
  std::sort(formulas.begin(), formulas.end(), in_order);
  // Given twice: as two formulas, or as a formula and a stored cell.
  std::size_t next_cell = 0;
  for (std::size_t i = 0; i < formulas.size(); ++i) {
    const cell_location at = formulas[i];
    while (next_cell < cells.size() && before(cells[next_cell].row, cells[next_cell].column, at.row, at.column))
      ++next_cell;
    const bool stored = next_cell < cells.size() && cells[next_cell].row == at.row && cells[next_cell].column == at.column;
    if (stored || (i > 0 && formulas[i - 1] == at))
      return std::unexpected("cell " + cell_reference(at.row, at.column) + " is given twice");
  }
  std::uint32_t rows = 0, width = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const auto& cell = cells[i];
    if (i > 0 && cells[i - 1].row == cell.row && cells[i - 1].column == cell.column)
      return std::unexpected("cell " + cell_reference(cell.row, cell.column) + " is given twice");
    const bool holds_value = !(cell.what == sheet::kind::text && cell.text_length == 0);
    if (holds_value) {
      rows = std::max(rows, cell.row + 1);
      width = std::max(width, cell.column + 1);
    }
  }
  sheet_.row_count_ = rows;
  sheet_.width_ = width;
  sheet_.text_pool_.shrink_to_fit();
  return std::move(sheet_);
}
