// One cell of a workbook as the readers hand it out: empty, text (UTF-8),
// number (dates included), boolean, or an error with Excel's numeric code.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

// Excel's numeric code of an error cell (common/excel_errors.h names them;
// newer writers may store others).
struct cell_error {
  std::uint8_t code = 0;
  friend bool operator==(cell_error, cell_error) = default;
};

// Blank cells and cells a row does not have read as std::monostate.
using cell_value = std::variant<std::monostate, std::string, double, bool, cell_error>;

inline bool is_empty(const cell_value& cell) {
  return std::holds_alternative<std::monostate>(cell);
}
