// Escaping for JSON strings. Parsing is left to the harness (tests/support).
#include "telmaro-sandbox/json_text.h"

#include <cstdio>

#include "common/utf8.h"

namespace {

// Writes text as a quoted JSON string, taking one character or one stray byte at a time. ASCII
// goes through the switch, where quotes, backslashes and control bytes are escaped, and a valid
// longer character is copied whole.
void append_code_unit(std::string& out, unsigned char byte) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\u%04X", byte);
  out += buffer;
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text.front());
    if (byte >= 0x80) {
      const std::size_t length = utf8_char_length(text);
      if (length == 0) {
        append_code_unit(out, byte);
        text.remove_prefix(1);
      } else {
        out.append(text.substr(0, length));
        text.remove_prefix(length);
      }
      continue;
    }
    switch (byte) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20 || byte == 0x7F)
          append_code_unit(out, byte);
        else
          out += static_cast<char>(byte);
    }
    text.remove_prefix(1);
  }
  out += '"';
}

std::string json_string(std::string_view text) {
  std::string out;
  append_json_string(out, text);
  return out;
}
