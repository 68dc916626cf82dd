// Value rules of the sandbox's DNS service.
#include "telmaro-sandbox/record_rules.h"

#include <arpa/inet.h>

#include <algorithm>
#include <string>

namespace {

// Tests single strings by their bytes, with no shared state and no order of calls; addresses alone
// go to the system's inet_pton. The comparisons use fixed ASCII ranges, so the locale has no part
// in a result.
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

bool is_label(std::string_view label) {
  if (label.empty() || label.size() > 63) return false;
  if (label.front() == '-' || label.back() == '-') return false;
  return std::ranges::all_of(label, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Limits count bytes, not characters: with three-byte UTF-8 characters a label of 63 bytes
    // holds 21.
    return byte >= 0x80 || is_ascii_digit(c) || c == '-' || (c >= 'a' && c <= 'z') ||
           (c >= 'A' && c <= 'Z');
  });
}

constexpr std::string_view record_types[] = {
    "A", "AAAA", "CNAME", "MX", "TXT", "NS", "SRV", "CAA", "PTR", "SPF", "显性URL", "隐性URL",
};

}  // namespace

bool is_login_token(std::string_view text) {
  // Only the first comma splits, so "12,a,b" has the ID 12 and the token "a,b".
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos || comma == 0 || comma + 1 == text.size()) return false;
  return std::ranges::all_of(text.substr(0, comma), is_ascii_digit);
}

bool is_domain_name(std::string_view text) {
  if (text.empty() || text.size() > 253) return false;
  std::size_t labels = 0;
  std::string_view last;
  while (true) {
    const std::size_t dot = text.find('.');
    // Without a dot left, substr(0, npos) takes the rest, so the last label is checked before the
    // loop ends. "a.com." fails on the empty label after its final dot.
    last = text.substr(0, dot);
    if (!is_label(last)) return false;
    ++labels;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return labels >= 2 && !std::ranges::all_of(last, is_ascii_digit);
}

bool is_record_type(std::string_view type) {
  return std::ranges::find(record_types, type) != std::end(record_types);
}

std::optional<long> whole_number(std::string_view text, long low, long high) {
  const std::size_t point = text.find('.');
  const std::string_view digits = text.substr(0, point);
  if (point != std::string_view::npos) {
    const std::string_view zeros = text.substr(point + 1);
    // "600." is refused: a point needs at least one zero after it.
    if (zeros.empty() || !std::ranges::all_of(zeros, [](char c) { return c == '0'; }))
      return std::nullopt;
  }
  if (digits.empty() || !std::ranges::all_of(digits, is_ascii_digit)) return std::nullopt;
  long value = 0;
  for (const char c : digits) {
    value = value * 10 + (c - '0');
    // Checked after each digit, so a long input stops before it can overflow, provided high * 10 +
    // 9 fits a long. With high 65535, "99999" is refused at its fifth digit.
    if (value > high) return std::nullopt;
  }
  if (value < low) return std::nullopt;
  return value;
}

bool is_value_for_type(std::string_view type, std::string_view value) {
  const int family = type == "A" ? AF_INET : type == "AAAA" ? AF_INET6 : 0;
  if (family == 0) return true;
  // inet_pton stops at the first NUL, so without this an address followed by a NUL and more text
  // would pass.
  if (value.find('\0') != std::string_view::npos) return false;
  const std::string text(value);  // inet_pton wants a terminated string
  unsigned char address[16];
  return inet_pton(family, text.c_str(), address) == 1;
}
