#include "record/cell_text.h"

#include <charconv>

namespace {

// printf's %.12g is exactly the rule: 12 significant digits, plain
// notation for decimal exponents from -4 to 11, exponent notation with at
// least two exponent digits otherwise, trailing zeros dropped. to_chars in
// general format with precision 12 writes the same text, without the cost
// of printf.
void append_number(std::string& out, double value) {
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 12);
  const std::string_view text(buffer, error == std::errc{} ? end : buffer);
  bool only_digits = !text.empty();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!((c >= '0' && c <= '9') || (c == '-' && i == 0))) only_digits = false;
  }
  out += text;
  if (only_digits) out += ".0";
}

}  // namespace

std::string number_text(double value) {
  std::string text;
  append_number(text, value);
  return text;
}

void assign_cell_text(std::string& out, const cell_value& cell) {
  struct visitor {
    std::string& out;
    void operator()(std::monostate) const { out.clear(); }
    void operator()(const std::string& text) const { out.assign(text); }
    void operator()(double number) const {
      out.clear();
      append_number(out, number);
    }
    void operator()(bool flag) const { out.assign(1, flag ? '1' : '0'); }
    void operator()(cell_error error) const {
      char digits[8];
      const auto written = std::to_chars(digits, digits + sizeof digits, int{error.code});
      out.assign(digits, written.ptr);
    }
  };
  std::visit(visitor{out}, cell);
}

std::string cell_text(const cell_value& cell) {
  std::string text;
  assign_cell_text(text, cell);
  return text;
}
