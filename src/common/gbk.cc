/*
 * Cuts text into valid UTF-8 runs and stray bytes; a run's leading ASCII is copied as it is, and
 * only the rest reaches the platform's converter.
 */
#include "common/gbk.h"

#include "common/codepage_text.h"
#include "common/utf8.h"

int append_gbk(std::string& out, std::string_view text) {
  while (!text.empty()) {
    const std::size_t valid = valid_utf8_prefix(text);
    if (valid != 0) {
      std::string_view run = text.substr(0, valid);
      const std::size_t ascii = ascii_prefix(run);
      out.append(run.substr(0, ascii));
      run.remove_prefix(ascii);
      if (!run.empty()) {
        if (const int error = append_gbk_of_valid_utf8(out, run); error != 0) return error;
      }
      text.remove_prefix(valid);
    }
    if (!text.empty()) {
      out += '?';  // a byte that is not part of a UTF-8 character
      text.remove_prefix(1);
    }
  }
  return 0;
}

std::expected<std::string, int> to_gbk(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  if (const int error = append_gbk(out, text); error != 0) return std::unexpected(error);
  return out;
}
