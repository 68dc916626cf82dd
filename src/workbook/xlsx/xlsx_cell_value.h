// The value texts of SpreadsheetML cells turned into cell contents: numbers
// (locale-free, the whole text), booleans and ISO 8601 dates
// (as the serial number Excel would store). Choosing which applies, by the
// cell's type, is the sheet reader's.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// A finite decimal number spelled out whole ("600", "-1.5e3"); nothing else.
std::optional<double> parse_number(std::string_view text);

// "0" or "1", as cells of type b hold them.
std::optional<bool> parse_cell_boolean(std::string_view text);

// An xsd:boolean attribute: "true", "false", "1" or "0".
std::optional<bool> parse_xsd_boolean(std::string_view text);

// "YYYY-MM-DD", "YYYY-MM-DDThh:mm[:ss[.fff]]" or "hh:mm[:ss[.fff]]", with
// an optional "Z", as a serial day number in the 1900 date system (with
// its phantom 29 February 1900) or, if `date1904`, the 1904 one. Nothing
// when malformed or outside the dates Excel can hold.
std::optional<double> iso_date_serial(std::string_view text, bool date1904);
