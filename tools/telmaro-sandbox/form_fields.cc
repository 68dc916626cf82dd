// Percent-decoding of form bodies; lenient like common web servers, since
// the request log keeps the raw body for tests that want it byte-exact.
#include "telmaro-sandbox/form_fields.h"

#include <optional>

namespace {

// Splits a form body at each "&" and each pair at its first "=", and only then decodes name and
// value, so an encoded %26 or %3D lands inside a field and does not split it. Repeated names are
// kept as separate entries, which is what lets count_field tell a caller about them.
std::optional<int> hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

std::string decode_part(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
      continue;
    }
    // At least three characters must remain so that both digits can be read; the "%" ending "100%"
    // is kept. %E7 gives 14 * 16 + 7 = 231, one byte, and i moves past the two digits.
    if (text[i] == '%' && text.size() - i >= 3) {
      const auto high = hex_digit(text[i + 1]);
      const auto low = hex_digit(text[i + 2]);
      if (high && low) {
        out += static_cast<char>(*high * 16 + *low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace

form_fields decode_form(std::string_view body) {
  form_fields fields;
  while (!body.empty()) {
    const std::size_t amp = body.find('&');
    const std::string_view pair = body.substr(0, amp);
    body.remove_prefix(amp == std::string_view::npos ? body.size() : amp + 1);
    if (pair.empty()) continue;
    const std::size_t eq = pair.find('=');
    if (eq == std::string_view::npos)
      fields.emplace_back(decode_part(pair), std::string());
    else
      fields.emplace_back(decode_part(pair.substr(0, eq)), decode_part(pair.substr(eq + 1)));
  }
  return fields;
}

const std::string* find_field(const form_fields& fields, std::string_view name) {
  for (const auto& [field, value] : fields)
    if (field == name) return &value;
  return nullptr;
}

std::size_t count_field(const form_fields& fields, std::string_view name) {
  std::size_t count = 0;
  for (const auto& pair : fields)
    if (pair.first == name) ++count;
  return count;
}
