#include "common/gbk.h"

#include <cerrno>

#include "common/iconv_handle.h"
#include "common/utf8.h"

namespace {

enum class converted { done, no_gbk_form, failed };

// Converts one valid UTF-8 character.
converted convert_char(iconv_t cd, std::string_view character, std::string& out) {
  char in_buffer[4];
  char out_buffer[8];
  character.copy(in_buffer, character.size());
  char* in = in_buffer;
  std::size_t in_left = character.size();
  char* out_ptr = out_buffer;
  std::size_t out_left = sizeof out_buffer;
  const std::size_t result = iconv(cd, &in, &in_left, &out_ptr, &out_left);
  if (result == static_cast<std::size_t>(-1) || in_left != 0) {
    const int error = errno;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    // EILSEQ is iconv's word for "GBK has no such character"; anything
    // else means the converter itself is broken.
    return result != static_cast<std::size_t>(-1) || error == EILSEQ ? converted::no_gbk_form : converted::failed;
  }
  out.append(out_buffer, out_ptr);
  return converted::done;
}

}  // namespace

std::expected<std::string, int> to_gbk(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Opened once: a converter per line would cost more than the conversion.
  static iconv_handle converter;
  while (!text.empty()) {
    const std::size_t length = utf8_char_length(text);
    if (length == 1) {
      out += text[0];
    } else if (length == 0) {
      out += '?';
      text.remove_prefix(1);
      continue;
    } else {
      if (!converter) {
        converter = iconv_handle("GBK", "UTF-8");
        if (!converter) return std::unexpected(errno);
      }
      switch (convert_char(converter.get(), text.substr(0, length), out)) {
        case converted::done:
          break;
        case converted::no_gbk_form:
          out += '?';
          break;
        case converted::failed:
          return std::unexpected(errno == 0 ? EIO : errno);
      }
    }
    text.remove_prefix(length);
  }
  return out;
}
