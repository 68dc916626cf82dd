// UTF-8 to UTF-16 and back for the Windows seams (the *_win32.cc files),
// which talk to Windows in UTF-16.
#pragma once

#include <string>
#include <string_view>

// Invalid UTF-8 becomes U+FFFD, as Windows itself does.
std::wstring utf8_to_wide(std::string_view utf8);
// An unpaired surrogate becomes U+FFFD.
std::string wide_to_utf8(std::wstring_view wide);
