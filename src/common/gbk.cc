#include "common/gbk.h"

#include <cerrno>

#include "common/iconv_handle.h"
#include "common/utf8.h"

namespace {

// Opened once: a converter per line would cost more than the conversion.
iconv_t gbk_converter() {
  static iconv_handle converter;
  if (!converter) converter = iconv_handle("GBK", "UTF-8");
  return converter.get();
}

// Converts `run`, which is valid UTF-8, in as few iconv calls as it
// takes: one, unless a character has no GBK form (it becomes "?" and the
// rest goes on) or the output needs more room. Returns 0 or the errno of
// a converter that does not work.
int append_gbk_run(iconv_t cd, std::string_view run, std::string& out) {
  char* in = const_cast<char*>(run.data());  // iconv's signature; it does not write there
  std::size_t in_left = run.size();
  while (in_left != 0) {
    // GBK needs at most two bytes for a character that UTF-8 writes in
    // two or more, and one for ASCII, so the run's size is enough; twice
    // that leaves no doubt, and a full buffer counts as a broken converter.
    const std::size_t start = out.size();
    const std::size_t room = 2 * in_left + 4;
    out.resize(start + room);
    char* out_ptr = out.data() + start;
    std::size_t out_left = room;
    const std::size_t result = iconv(cd, &in, &in_left, &out_ptr, &out_left);
    const int error = errno;
    out.resize(static_cast<std::size_t>(out_ptr - out.data()));
    if (result != static_cast<std::size_t>(-1)) return 0;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    // EILSEQ is iconv's word for "GBK has no such character"; anything
    // else means the converter itself is broken.
    if (error != EILSEQ) return error == 0 ? EIO : error;
    out += '?';
    const std::size_t length = utf8_char_length(std::string_view(in, in_left));
    in += length;
    in_left -= length;
  }
  return 0;
}

}  // namespace

int append_gbk(std::string& out, std::string_view text) {
  while (!text.empty()) {
    const std::size_t valid = valid_utf8_prefix(text);
    if (valid != 0) {
      std::string_view run = text.substr(0, valid);
      const std::size_t ascii = ascii_prefix(run);
      out.append(run.substr(0, ascii));
      run.remove_prefix(ascii);
      if (!run.empty()) {
        const iconv_t cd = gbk_converter();
        if (cd == reinterpret_cast<iconv_t>(-1)) return errno == 0 ? EIO : errno;
        if (const int error = append_gbk_run(cd, run, out); error != 0) return error;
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
