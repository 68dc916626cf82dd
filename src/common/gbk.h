// UTF-8 to GBK, for the console. Characters that GBK has no form for, and
// bytes that are not valid UTF-8, become "?", one for each.
#pragma once

#include <expected>
#include <string>
#include <string_view>

// The GBK bytes of `utf8_text`; fails (with errno) only when the system
// has no working UTF-8 to GBK converter.
std::expected<std::string, int> to_gbk(std::string_view utf8_text);

// Appends the GBK bytes of `utf8_text` to `out`. Returns 0, or the errno
// when the system has no working converter (`out` then holds part of it).
int append_gbk(std::string& out, std::string_view utf8_text);
