#include "record/cell_text.h"

#include <charconv>

std::string number_text(double value) {
  // printf's %.12g is exactly the rule: 12 significant digits, plain
  // notation for decimal exponents from -4 to 11, exponent notation with
  // at least two exponent digits otherwise, trailing zeros dropped.
  // to_chars in general format with precision 12 writes the same text,
  // without the cost of printf.
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 12);
  std::string text(buffer, error == std::errc{} ? end : buffer);
  bool only_digits = !text.empty();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!((c >= '0' && c <= '9') || (c == '-' && i == 0))) only_digits = false;
  }
  if (only_digits) text += ".0";
  return text;
}

std::string cell_text(const cell_value& cell) {
  struct visitor {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(const std::string& text) const { return text; }
    std::string operator()(double number) const { return number_text(number); }
    std::string operator()(bool flag) const { return flag ? "1" : "0"; }
    std::string operator()(cell_error error) const { return std::to_string(error.code); }
  };
  return std::visit(visitor{}, cell);
}
