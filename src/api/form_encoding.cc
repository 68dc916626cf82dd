/*
 * Writes the body in one pass: encode_form puts each name and value through form_escape, so a bare
 * "&" or "=" can only be a separator.
 */
#include "api/form_encoding.h"

namespace {

bool kept_as_is(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.' || c == '-';
}

}  // namespace

std::string form_escape(std::string_view bytes) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 3);
  for (const char ch : bytes) {
    // Where char is signed, 0xE7 would be negative and its shift would index before hex.
    const auto c = static_cast<unsigned char>(ch);
    if (kept_as_is(c)) {
      out += ch;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0x0F];
    }
  }
  return out;
}

std::string encode_form(const api_form& form) {
  std::string body;
  for (const auto& [name, value] : form.fields()) {
    // Empty only before the first field, since each adds at least "=".
    if (!body.empty()) body += '&';
    body += form_escape(name);
    body += '=';
    body += form_escape(value);
  }
  return body;
}
