// The code page conversions through glibc's iconv.
#include <cerrno>
#include <utility>

#include "common/codepage_text.h"
#include "common/iconv_handle.h"
#include "common/utf8.h"

namespace {

// Opened once: a converter per line would cost more than the conversion.
iconv_t gbk_converter() {
  static iconv_handle converter;
  if (!converter) converter = iconv_handle("GBK", "UTF-8");
  return converter.get();
}

}  // namespace

// Converts `run` in as few iconv calls as it takes: one, unless a
// character has no GBK form (it becomes "?" and the rest goes on) or the
// output needs more room. glibc's GBK has no private-use characters.
int append_gbk_of_valid_utf8(std::string& out, std::string_view run) {
  const iconv_t cd = gbk_converter();
  if (cd == reinterpret_cast<iconv_t>(-1)) return errno == 0 ? EIO : errno;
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

struct codepage_decoder::converter {
  iconv_handle handle;
};

void codepage_decoder::converter_deleter::operator()(converter* c) const { delete c; }

std::optional<codepage_decoder> codepage_decoder::open(std::uint16_t, const char* iconv_name) {
  iconv_handle handle("UTF-8", iconv_name);
  if (!handle) return std::nullopt;
  return codepage_decoder(std::unique_ptr<converter, converter_deleter>(new converter{std::move(handle)}));
}

std::expected<std::string, std::size_t> codepage_decoder::decode(std::span<const std::uint8_t> bytes) const {
  const iconv_t cd = converter_->handle.get();
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string out;
  // No code page takes more than 4 UTF-8 bytes for one input byte; the
  // input is already in memory, so this is bounded by the file.
  out.resize(bytes.size() * 4 + 8);
  char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
  std::size_t in_left = bytes.size();
  char* to = out.data();
  std::size_t to_left = out.size();
  if (iconv(cd, &in, &in_left, &to, &to_left) == static_cast<std::size_t>(-1) ||
      iconv(cd, nullptr, nullptr, &to, &to_left) == static_cast<std::size_t>(-1))
    return std::unexpected(bytes.size() - in_left);
  out.resize(out.size() - to_left);
  return out;
}
