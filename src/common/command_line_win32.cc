#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include "common/command_line.h"
#include "common/wide_text.h"

utf8_arguments::utf8_arguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) {
    pointers_.assign(argv, argv + argc);  // as the C runtime split it
    return;
  }
  for (int i = 0; i < count; ++i) texts_.push_back(wide_to_utf8(wide[i]));
  LocalFree(wide);
  for (std::string& text : texts_) pointers_.push_back(text.data());
}
