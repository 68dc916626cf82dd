// Cell and row references checked character by character against Excel's
// limits; what a bad one means is the sheet reader's.
#include "workbook/xlsx/cell_reference.h"

#include "workbook/sheet.h"

std::optional<std::uint32_t> parse_row_number(std::string_view number) {
  // Seven digits are enough for 1048576, so value stays below ten million and cannot overflow.
  // Refusing a leading zero also refuses row 0, so value - 1 cannot wrap.
  if (number.empty() || number.size() > 7 || number.front() == '0') return std::nullopt;
  std::uint32_t value = 0;
  for (char c : number) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (value > sheet_builder::max_row + 1) return std::nullopt;
  return value - 1;
}

std::optional<cell_position> parse_cell_reference(std::string_view reference) {
  std::size_t letters = 0;
  std::uint32_t column = 0;
  while (letters < reference.size() && reference[letters] >= 'A' && reference[letters] <= 'Z') {
    if (++letters > 3) return std::nullopt;
    // Letters are base-26 digits from 1 to 26: "AA" is 1 * 26 + 1 = 27, "XFD" is 16,384.
    column = column * 26 + static_cast<std::uint32_t>(reference[letters - 1] - 'A' + 1);
  }
  if (letters == 0 || column > sheet_builder::max_column + 1) return std::nullopt;
  // Whatever follows the letters must be a row number, so "A" and "A1B" fail here.
  const auto row = parse_row_number(reference.substr(letters));
  if (!row) return std::nullopt;
  return cell_position{*row, column - 1};
}
