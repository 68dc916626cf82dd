// Walking UTF-8 text one character at a time, without trusting it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Length of the valid UTF-8 character that starts `text` (1 to 4), or 0
// when the bytes there are not one (overlong forms, surrogates and code
// points past U+10FFFF included).
std::size_t utf8_char_length(std::string_view text);

// `text` with each byte that does not belong to a valid UTF-8 character
// replaced by "?".
std::string replace_invalid_utf8(std::string_view text);

// Appends the UTF-8 form of `code_point` (at most U+10FFFF, no surrogates).
void append_utf8(std::string& out, char32_t code_point);
