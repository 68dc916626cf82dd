// Standard output on Windows. A console gets UTF-16 through WriteConsoleW,
// which shows right at every code page (GBK bytes show right only at code
// page 936); anything else gets the bytes through WriteFile, never the
// C runtime's text mode, which would turn "\n" into "\r\n".
#include <windows.h>

#include "common/console_output.h"
#include "common/wide_text.h"

namespace {

HANDLE stdout_handle() { return GetStdHandle(STD_OUTPUT_HANDLE); }

bool write_bytes(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
    if (!WriteFile(handle, bytes.data(), want, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

bool write_console(HANDLE handle, std::string_view utf8) {
  std::wstring_view wide_left;
  const std::wstring wide = utf8_to_wide(utf8);
  wide_left = wide;
  while (!wide_left.empty()) {
    DWORD written = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(wide_left.size(), 8192));
    if (!WriteConsoleW(handle, wide_left.data(), want, &written, nullptr) || written == 0) return false;
    wide_left.remove_prefix(written);
  }
  return true;
}

}  // namespace

bool stdout_is_unicode_console() {
  static const bool console = [] {
    DWORD mode = 0;
    return GetConsoleMode(stdout_handle(), &mode) != 0;
  }();
  return console;
}

bool write_stdout(std::string_view text) {
  const HANDLE handle = stdout_handle();
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  return stdout_is_unicode_console() ? write_console(handle, text) : write_bytes(handle, text);
}
