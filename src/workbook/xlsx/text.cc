// _xHHHH_ decoding and the visible text of rich strings; where the text
// is stored is the callers'.
#include "workbook/xlsx/text.h"

#include <charconv>
#include <optional>
#include <utility>

#include "common/utf8.h"

namespace {

// The UTF-16 code unit of an escape at the start of `text`, if one is there.
std::optional<char16_t> escape_at(std::string_view text) {
  // The length test comes first and keeps text[6] in range.
  if (text.size() < 7 || text[0] != '_' || text[1] != 'x' || text[6] != '_') return std::nullopt;
  unsigned value = 0;
  for (char c : text.substr(2, 4)) {
    unsigned digit;
    if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
    else return std::nullopt;
    // "_x0041_" gives 0x41, the letter A. Four digits reach 0xFFFF at most, so the cast below
    // loses nothing.
    value = value * 16 + digit;
  }
  return static_cast<char16_t>(value);
}

constexpr std::size_t escape_length = 7;

bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

bool is_spreadsheetml(std::string_view ns) {
  return ns == "http://schemas.openxmlformats.org/spreadsheetml/2006/main" ||
         ns == "http://purl.oclc.org/ooxml/spreadsheetml/main";
}

std::string decode_xstring(std::string_view text) {
  if (text.find("_x") == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto unit = escape_at(text);
    if (!unit) {
      // Moves on by one byte only, since an escape may start at the next: "__x0041_" becomes "_A".
      out += text.front();
      text.remove_prefix(1);
      continue;
    }
    text.remove_prefix(escape_length);
    char32_t code_point = *unit;
    if (is_high_surrogate(*unit)) {
      const auto low = escape_at(text);
      if (low && is_low_surrogate(*low)) {
        text.remove_prefix(escape_length);
        // D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        code_point = 0x10000 + ((char32_t{*unit} - 0xD800) << 10) + (char32_t{*low} - 0xDC00);
      } else {
        // The escape after it, if there is one, is not consumed and is decoded on its own in the
        // next round.
        code_point = 0xFFFD;
      }
    } else if (is_low_surrogate(*unit)) {
      code_point = 0xFFFD;
    }
    append_utf8(out, code_point);
  }
  return out;
}

void rich_text_collector::start(int depth, std::string_view ns, std::string_view name) {
  if (!is_spreadsheetml(ns) || in_run_) return;
  if (depth == 1 && name == "r") in_r_ = true;
  // The <t> of a phonetic run is at depth 2 as well, but in_r_ is false there, so its text is left
  // out.
  if (name == "t" && (depth == 1 || (depth == 2 && in_r_))) {
    in_run_ = true;
    t_depth_ = depth;
  }
}

void rich_text_collector::end(int depth) {
  if (in_run_ && depth == t_depth_) flush_run();
  if (depth == 1) in_r_ = false;
}

void rich_text_collector::text(std::string_view piece) {
  if (in_run_) run_ += piece;
}

std::string rich_text_collector::take() {
  flush_run();
  in_r_ = false;
  return std::exchange(text_, {});
}

void rich_text_collector::flush_run() {
  // Decoded only when the <t> is complete, as its text may come in several pieces and an escape
  // could be split between two of them.
  if (!run_.empty()) text_ += decode_xstring(run_);
  run_.clear();
  in_run_ = false;
}
