// Excel's error values: the text a cell shows and the numeric code a
// workbook stores. One table for both readers and for the messages that
// name an error cell.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

struct excel_error {
  std::string_view name;
  std::uint8_t code;
};

// #GETTING_DATA is what Excel writes while an external source is loading.
inline constexpr std::array<excel_error, 8> excel_errors{{
    {"#NULL!", 0x00},
    {"#DIV/0!", 0x07},
    {"#VALUE!", 0x0F},
    {"#REF!", 0x17},
    {"#NAME?", 0x1D},
    {"#NUM!", 0x24},
    {"#N/A", 0x2A},
    {"#GETTING_DATA", 0x2B},
}};

// The name of error `code`; empty for a code Excel does not define.
constexpr std::string_view excel_error_name(std::uint8_t code) {
  for (const excel_error& error : excel_errors)
    if (error.code == code) return error.name;
  return {};
}

// The code of the error named `name`, if it is one.
constexpr std::optional<std::uint8_t> excel_error_code(std::string_view name) {
  for (const excel_error& error : excel_errors)
    if (error.name == name) return error.code;
  return std::nullopt;
}
