/*
 * Turns a line cell into the line name to send, and any cell into text for messages. line_for_cell
 * branches on the kind of cell: numbers, booleans and numeric text end in from_id, which asks the
 * line table, while other text is compared with the table's names. What finds no row gets
 * default_line, and the flags in line_choice tell why.
 */
#include "record/line_cell.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <optional>

#include "common/excel_errors.h"
#include "record/cell_text.h"
#include "record/line_table.h"

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

enum class parsed { id, not_a_number, out_of_range };

// A whole decimal number, optional sign, white space around it allowed.
parsed parse_id(std::string_view text, int& id) {
  text = trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return parsed::not_a_number;
  // Checking the digits first separates two failures: "3.0" or "+-3" is not_a_number and may still
  // be tried as a name, so a from_chars error further down can only mean too many digits.
  for (char c : text)
    if (c < '0' || c > '9') return parsed::not_a_number;
  long long magnitude = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (error != std::errc{} || end != text.data() + text.size()) return parsed::out_of_range;
  // The magnitude is never negative here, so negating it cannot overflow.
  const long long value = negative ? -magnitude : magnitude;
  if (value < INT_MIN || value > INT_MAX) return parsed::out_of_range;
  id = static_cast<int>(value);
  return parsed::id;
}

line_choice from_id(int id) {
  const auto name = find_line(id);
  return name ? line_choice{*name, false, false} : line_choice{default_line, false, true};
}

line_choice unreadable() { return {default_line, true, true}; }

line_choice left_empty() { return {default_line, false, true}; }

}  // namespace

line_choice line_for_cell(const cell_value& cell) {
  struct visitor {
    line_choice operator()(std::monostate) const { return left_empty(); }
    line_choice operator()(const std::string& text) const {
      if (text.empty()) return left_empty();
      int id = 0;
      switch (parse_id(text, id)) {
        case parsed::id: return from_id(id);
        case parsed::out_of_range: return unreadable();
        case parsed::not_a_number: break;
      }
      // The text is compared untrimmed, so a name with a space after it does not match. The name
      // returned is the table's own, so the view does not depend on the cell's text.
      for (const auto& entry : dic)
        if (entry.name == text) return {entry.name, false, false};
      return unreadable();
    }
    line_choice operator()(double number) const {
      const double whole = std::trunc(number);
      // The range is tested before the cast, since converting a double that does not fit an int is
      // undefined. Testing the truncated value lets 2147483647.9 through as INT_MAX.
      if (!(whole >= INT_MIN && whole <= INT_MAX)) return unreadable();  // NaN fails too
      return from_id(static_cast<int>(whole));
    }
    line_choice operator()(bool flag) const { return from_id(flag ? 1 : 0); }
    // An error code is no line ID: #DIV/0! is 7, a real line.
    line_choice operator()(cell_error) const { return unreadable(); }
  };
  return std::visit(visitor{}, cell);
}

std::string cell_display(const cell_value& cell) {
  if (const auto* error = std::get_if<cell_error>(&cell)) {
    const std::string_view name = excel_error_name(error->code);
    return name.empty() ? "#ERROR(" + std::to_string(error->code) + ")" : std::string(name);
  }
  // Booleans are handled here because cell_text would show them as 1 or 0.
  if (const auto* flag = std::get_if<bool>(&cell)) return *flag ? "TRUE" : "FALSE";
  return cell_text(cell);
}
