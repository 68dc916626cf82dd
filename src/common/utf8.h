// Walking UTF-8 text one character at a time, without trusting it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Length of the valid UTF-8 character that starts `text` (1 to 4), or 0
// when the bytes there are not one (overlong forms, surrogates and code
// points past U+10FFFF included).
std::size_t utf8_char_length(std::string_view text);

// Length of the ASCII bytes that start `text`.
std::size_t ascii_prefix(std::string_view text);

// Length of the longest start of `text` that is valid UTF-8.
std::size_t valid_utf8_prefix(std::string_view text);

// Appends `text` with each byte that does not belong to a valid UTF-8
// character replaced by "?".
void append_replacing_invalid_utf8(std::string& out, std::string_view text);

// `text` with each byte that does not belong to a valid UTF-8 character
// replaced by "?".
std::string replace_invalid_utf8(std::string_view text);

// Writes the UTF-8 form of `code_point` (at most U+10FFFF, no surrogates)
// at `out`, which has room for four bytes, and returns the end of it.
// Inline: decoders call it for every character.
inline char* write_utf8(char* out, char32_t cp) {
  if (cp < 0x80) {
    *out++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out++ = static_cast<char>(0xC0 | (cp >> 6));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (cp >> 12));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (cp >> 18));
    *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// Appends the UTF-8 form of `code_point`, as write_utf8 writes it.
void append_utf8(std::string& out, char32_t code_point);
