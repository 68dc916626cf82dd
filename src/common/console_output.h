// Standard output as this platform writes it: console_output_posix.cc and
// console_output_win32.cc. print_gbk decides what the bytes are; this only
// says where they go and how.
#pragma once

#include <string_view>

// True when standard output is a console that shows Unicode text itself,
// whatever its code page (a Windows console): print_gbk then hands it UTF-8
// and it is shown as UTF-16, so "-u" changes nothing there. False for a
// pipe, a file, and every terminal on POSIX, which get the bytes.
bool stdout_is_unicode_console();

// Writes all of `text` to standard output: the bytes as they are (binary:
// "\n" stays "\n"), or, on a Unicode console, UTF-8 shown as UTF-16. False
// when not all of it could be written.
bool write_stdout(std::string_view text);
