// Error values with printable details; where they come from is the
// callers'.
#include "workbook/xlsx/fault.h"

std::string printable_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c < 0x20 || c > 0x7E) c = '?';
  return out;
}

workbook_error part_fault(workbook_error::kind what, std::string_view part, std::string_view detail) {
  return {what, printable_ascii(part) + ": " + std::string(detail)};
}

std::string quoted(std::string_view text) {
  constexpr std::size_t shown = 40;
  std::string out(1, '"');
  out += printable_ascii(text.substr(0, shown));
  if (text.size() > shown) out += "...";
  return out + "\"";
}
