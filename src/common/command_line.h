// The program's arguments as UTF-8: argv itself on POSIX
// (command_line_posix.cc); on Windows the UTF-16 command line
// (command_line_win32.cc), since argv there is in the ANSI code page, which
// cannot hold every path.
#pragma once

#include <span>
#include <string>
#include <vector>

class utf8_arguments {
 public:
  utf8_arguments(int argc, char** argv);
  utf8_arguments(const utf8_arguments&) = delete;
  utf8_arguments& operator=(const utf8_arguments&) = delete;

  // argv's shape: the program's name first, no terminating null.
  std::span<char* const> get() const { return pointers_; }

 private:
  std::vector<std::string> texts_;
  std::vector<char*> pointers_;
};
