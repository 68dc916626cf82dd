// UTF-8 to GBK, for the console. Characters that GBK has no form for, and
// bytes that are not valid UTF-8, become "?", one for each.
#pragma once

#include <expected>
#include <string>
#include <string_view>

// The GBK bytes of `utf8_text`; fails (with errno) only when the system
// has no working UTF-8 to GBK converter.
std::expected<std::string, int> to_gbk(std::string_view utf8_text);
