// Strict parsing of SpreadsheetML cell and row references ("B3", "17"):
// upper-case column letters, then a row number without leading zeros,
// within Excel's 16,384 columns and 1,048,576 rows. What a bad one means
// is the sheet reader's.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

struct cell_position {
  std::uint32_t row;     // zero-based
  std::uint32_t column;  // zero-based
};

// "A1" -> {0, 0}, "XFD1048576" -> {1048575, 16383}; nothing when malformed
// or out of range.
std::optional<cell_position> parse_cell_reference(std::string_view reference);

// "1" -> 0 ... "1048576" -> 1048575; nothing when malformed or out of range.
std::optional<std::uint32_t> parse_row_number(std::string_view number);
