/*
 * Checks and repairs UTF-8 by measuring how far a text is valid. valid_utf8_prefix skips ASCII
 * runs, takes common three-byte characters by a quick test and leaves the rest to
 * utf8_char_length, whose 0 ends the walk. append_replacing_invalid_utf8 repeats this, copying
 * each valid stretch and writing "?" for the byte that stopped it. No state is kept between calls.
 */
#include "common/utf8.h"

#include <cstdint>
#include <cstring>

std::size_t utf8_char_length(std::string_view text) {
  if (text.empty()) return 0;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  // C0 and C1 fall through to 0: they could only start overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return 0;
  }
  // Comes before the reads below, so a character cut off by the end of the text gives 0 and
  // nothing past it is read.
  if (text.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return length;
}

std::size_t ascii_prefix(std::string_view text) {
  std::size_t at = 0;
  // Eight bytes at a time: most of what the tool prints is ASCII.
  for (std::uint64_t word; at + 8 <= text.size(); at += 8) {
    std::memcpy(&word, text.data() + at, 8);
    // The high bit of any byte stops the stride; the loop below then finds the exact place, such
    // as 3 for "abc" before a Chinese character.
    if (word & 0x8080808080808080ull) break;
  }
  while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80) ++at;
  return at;
}

std::size_t valid_utf8_prefix(std::string_view text) {
  const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = begin + text.size();
  const auto* at = begin;
  while (at != end) {
    at += ascii_prefix(text.substr(static_cast<std::size_t>(at - begin)));
    // Three-byte characters with any continuation bytes (U+1000 to
    // U+CFFF and U+E000 to U+FFFF, Chinese among them) are checked here;
    // every other form goes through the full test.
    while (end - at >= 3 && ((at[0] >= 0xE1 && at[0] <= 0xEC) || at[0] >= 0xEE) && at[0] <= 0xEF &&
           (at[1] & 0xC0) == 0x80 && (at[2] & 0xC0) == 0x80)
      at += 3;
    if (at == end || *at < 0x80) continue;
    const std::size_t length = utf8_char_length(text.substr(static_cast<std::size_t>(at - begin)));
    if (length == 0) break;
    at += length;
  }
  return static_cast<std::size_t>(at - begin);
}

void append_replacing_invalid_utf8(std::string& out, std::string_view text) {
  while (!text.empty()) {
    const std::size_t valid = valid_utf8_prefix(text);
    out.append(text.substr(0, valid));
    text.remove_prefix(valid);
    if (!text.empty()) {
      out += '?';
      text.remove_prefix(1);
    }
  }
}

std::string replace_invalid_utf8(std::string_view text) {
  std::string out;
  // Enough for the whole result, as each invalid byte is replaced by exactly one.
  out.reserve(text.size());
  append_replacing_invalid_utf8(out, text);
  return out;
}

void append_utf8(std::string& out, char32_t cp) {
  char bytes[4];
  out.append(bytes, write_utf8(bytes, cp));
}
