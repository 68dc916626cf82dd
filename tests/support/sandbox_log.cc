// A small JSON reader for the shapes the sandbox writes: objects of
// strings, integers and lists of [name, value] pairs. Strings take
// \u00XX below 0x100 as that one byte, as the sandbox writes raw bytes.
#include "support/sandbox_log.h"

#include <cstdint>
#include <optional>

namespace {

// Reads forward over text that it only views, so the text must outlive the cursor. A failed read
// can leave the position part-way through a value: that is good for reporting where reading
// stopped, not for trying another reader on the same spot.
class json_cursor {
 public:
  explicit json_cursor(std::string_view text) : text_(text) {}

  bool at_end() {
    skip_space();
    return pos_ == text_.size();
  }

  // Consumes `c` if it comes next after white space. Otherwise only the white space is consumed,
  // so callers can test for one character and then for another.
  bool take(char c) {
    skip_space();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  // Gives the unescaped text between two quotes. Bytes that are not escapes pass through
  // unchanged; an unknown escape or a missing closing quote gives nullopt.
  std::optional<std::string> string() {
    if (!take('"')) return std::nullopt;
    std::string out;
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= text_.size()) return std::nullopt;
      const char escape = text_[pos_++];
      switch (escape) {
        case '"': case '\\': case '/': out += escape; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          const auto unit = hex4();
          if (!unit || *unit > 0xFF) return std::nullopt;
          out += static_cast<char>(*unit);
          break;
        }
        default: return std::nullopt;
      }
    }
    return std::nullopt;
  }

  // Takes unsigned digits only, so a minus sign gives nullopt. Stopping after 18 digits keeps the
  // value within a 64-bit long; a 19th digit stays unread and makes the caller's search for a
  // comma or brace fail.
  std::optional<long> integer() {
    skip_space();
    const std::size_t start = pos_;
    long value = 0;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9' && pos_ - start < 18)
      value = value * 10 + (text_[pos_++] - '0');
    if (pos_ == start) return std::nullopt;
    return value;
  }

  std::size_t position() const { return pos_; }

 private:
  void skip_space() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\r' || text_[pos_] == '\t'))
      ++pos_;
  }

  // Each digit shifts the value left by four bits: "00e9" goes 0, 0, 14, then 14 * 16 + 9 = 233.
  // The length check up front lets the loop read without testing for the end.
  std::optional<std::uint32_t> hex4() {
    if (text_.size() - pos_ < 4) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[pos_++];
      value <<= 4;
      if (c >= '0' && c <= '9') value |= static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') value |= static_cast<std::uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') value |= static_cast<std::uint32_t>(c - 'A' + 10);
      else return std::nullopt;
    }
    return value;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

std::string broken_at(const json_cursor& cursor) {
  return "unexpected sandbox output at byte " + std::to_string(cursor.position());
}

// Calls `on_member(key)` for each member of an object, which must read
// the member's value and say whether it could.
template <typename on_member_t>
bool read_object(json_cursor& cursor, on_member_t on_member) {
  // The empty object is handled before the loop because the loop demands a key. For the same
  // reason a comma right before the closing brace is an error.
  if (!cursor.take('{')) return false;
  if (cursor.take('}')) return true;
  do {
    const auto key = cursor.string();
    if (!key || !cursor.take(':') || !on_member(*key)) return false;
  } while (cursor.take(','));
  return cursor.take('}');
}

// Pairs are appended in the order read and repeated names are kept, so a header sent twice shows
// up twice.
bool read_headers(json_cursor& cursor, std::vector<std::pair<std::string, std::string>>& headers) {
  if (!cursor.take('[')) return false;
  if (cursor.take(']')) return true;
  do {
    if (!cursor.take('[')) return false;
    auto name = cursor.string();
    if (!name || !cursor.take(',')) return false;
    auto value = cursor.string();
    if (!value || !cursor.take(']')) return false;
    headers.emplace_back(std::move(*name), std::move(*value));
  } while (cursor.take(','));
  return cursor.take(']');
}

// The two overloads let the field's type choose the JSON type that is accepted. The field is left
// untouched when the read fails.
bool read_into(json_cursor& cursor, std::string& field) {
  auto value = cursor.string();
  if (value) field = std::move(*value);
  return value.has_value();
}

bool read_into(json_cursor& cursor, long& field) {
  const auto value = cursor.integer();
  if (value) field = *value;
  return value.has_value();
}

}  // namespace

// Objects are read until only white space remains, so blank text gives an empty list. One bad
// entry discards those read before it.
std::expected<std::vector<logged_request>, std::string> parse_request_log(std::string_view text) {
  json_cursor cursor(text);
  std::vector<logged_request> requests;
  while (!cursor.at_end()) {
    logged_request entry;
    const bool read = read_object(cursor, [&](const std::string& key) {
      if (key == "seq") return read_into(cursor, entry.seq);
      if (key == "connection") return read_into(cursor, entry.connection);
      if (key == "method") return read_into(cursor, entry.method);
      if (key == "path") return read_into(cursor, entry.path);
      if (key == "content_type") return read_into(cursor, entry.content_type);
      if (key == "fault") return read_into(cursor, entry.fault);
      if (key == "headers") return read_headers(cursor, entry.headers);
      if (key == "body") return read_into(cursor, entry.body);
      // An unknown key fails the whole parse, with the cursor standing just after the colon. A new
      // key in the log needs a line above.
      return false;
    });
    if (!read) return std::unexpected(broken_at(cursor));
    requests.push_back(std::move(entry));
  }
  return requests;
}

std::expected<sandbox_connections, std::string> parse_connections(std::string_view text) {
  json_cursor cursor(text);
  sandbox_connections counts;
  const bool read = read_object(cursor, [&](const std::string& key) {
    if (key == "accepted") return read_into(cursor, counts.accepted);
    if (key == "control") return read_into(cursor, counts.control);
    if (key == "api") return read_into(cursor, counts.api);
    return false;
  });
  // Exactly one object is expected, so text after it is an error as well. A key that is absent
  // leaves its count at 0.
  if (!read || !cursor.at_end()) return std::unexpected(broken_at(cursor));
  return counts;
}
