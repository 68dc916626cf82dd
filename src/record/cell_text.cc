#include "record/cell_text.h"

#include <cstdio>

std::string number_text(double value) {
  // %.12g is exactly the rule: 12 significant digits, plain notation for
  // decimal exponents from -4 to 11, exponent notation with at least two
  // exponent digits otherwise, trailing zeros dropped.
  char buffer[32];
  const int length = std::snprintf(buffer, sizeof buffer, "%.12g", value);
  std::string text(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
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
