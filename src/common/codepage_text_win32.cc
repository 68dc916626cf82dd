// The code page conversions through Windows' own tables.
#include <windows.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "common/codepage_text.h"
#include "common/utf8.h"

namespace {

constexpr UINT gbk_codepage = 936;

// The code point of the valid UTF-8 character of `length` bytes at `text`.
char32_t code_point_of(std::string_view text, std::size_t length) {
  const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(text[i])); };
  switch (length) {
    case 1: return byte(0);
    case 2: return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3: return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    default: return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
  }
}

// Code page 936 gives the private-use area U+E000 to U+F8F5 the
// user-defined GBK codes (2,150 of them); glibc's GBK has none, and a
// person's own glyphs there mean nothing on another machine. The tool goes
// glibc's way on both platforms, so they print the same bytes.
bool is_private_use(char32_t cp) { return cp >= 0xE000 && cp <= 0xF8FF; }

}  // namespace

// One character at a time: WideCharToMultiByte reports only that some
// character of its input had no form, and "?" must stand for each one.
int append_gbk_of_valid_utf8(std::string& out, std::string_view run) {
  while (!run.empty()) {
    const std::size_t length = utf8_char_length(run);
    if (length == 0) return EILSEQ;  // the caller passes valid UTF-8 only
    const char32_t cp = code_point_of(run, length);
    run.remove_prefix(length);
    if (cp < 0x80) {
      out += static_cast<char>(cp);
      continue;
    }
    if (is_private_use(cp)) {
      out += '?';
      continue;
    }
    wchar_t units[2];
    int unit_count = 1;
    if (cp < 0x10000) {
      units[0] = static_cast<wchar_t>(cp);
    } else {
      units[0] = static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10));
      units[1] = static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
      unit_count = 2;
    }
    char bytes[8];
    BOOL used_default = FALSE;
    const int written = WideCharToMultiByte(gbk_codepage, WC_NO_BEST_FIT_CHARS, units, unit_count, bytes,
                                            sizeof bytes, "?", &used_default);
    if (written <= 0) return EIO;
    if (used_default)
      out += '?';
    else
      out.append(bytes, static_cast<std::size_t>(written));
  }
  return 0;
}

struct codepage_decoder::converter {
  UINT codepage;
};

void codepage_decoder::converter_deleter::operator()(converter* c) const { delete c; }

namespace {

// BIFF's code page numbers that Windows knows under another one.
UINT windows_codepage(std::uint16_t codepage) {
  switch (codepage) {
    case 367: return 20127;    // US-ASCII
    case 32768: return 10000;  // Apple Roman, as BIFF writes it
    case 32769: return 1252;   // Windows Latin 1, as BIFF2-4 wrote it
    default: return codepage;
  }
}

constexpr UINT utf16le_codepage = 1200;

// UTF-16LE has no MultiByteToWideChar table: read by hand.
std::expected<std::string, std::size_t> decode_utf16le(std::span<const std::uint8_t> bytes) {
  std::string out;
  std::size_t at = 0;
  const auto unit = [&](std::size_t i) { return static_cast<char32_t>(bytes[i] | (bytes[i + 1] << 8)); };
  while (at < bytes.size()) {
    if (at + 2 > bytes.size()) return std::unexpected(at);
    const char32_t first = unit(at);
    if (first >= 0xDC00 && first < 0xE000) return std::unexpected(at);
    if (first >= 0xD800 && first < 0xDC00) {
      if (at + 4 > bytes.size()) return std::unexpected(at);
      const char32_t second = unit(at + 2);
      if (second < 0xDC00 || second >= 0xE000) return std::unexpected(at);
      append_utf8(out, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
      at += 4;
    } else {
      append_utf8(out, first);
      at += 2;
    }
  }
  return out;
}

bool converts(UINT codepage, const std::uint8_t* bytes, std::size_t size) {
  return MultiByteToWideChar(codepage, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(bytes),
                             static_cast<int>(size), nullptr, 0) > 0;
}

// Where the first character that does not convert starts, stepping by
// lead bytes; 0 when the stepping finds none (a code page with longer
// sequences than two bytes).
std::size_t first_bad_offset(UINT codepage, std::span<const std::uint8_t> bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t length = 1;
    if (codepage == CP_UTF8) {
      length = utf8_char_length(std::string_view(reinterpret_cast<const char*>(bytes.data()) + at, bytes.size() - at));
      if (length == 0) return at;
    } else if (IsDBCSLeadByteEx(codepage, bytes[at]) && at + 1 < bytes.size()) {
      length = 2;
    }
    if (!converts(codepage, bytes.data() + at, length)) return at;
    at += length;
  }
  return 0;
}

}  // namespace

std::optional<codepage_decoder> codepage_decoder::open(std::uint16_t codepage, const char* iconv_name) {
  UINT number = windows_codepage(codepage);
  // Where the reader decodes a Mac code page by its base encoding (and so
  // refuses Apple's additions), Windows' table of that encoding does it.
  const std::string_view name = iconv_name ? iconv_name : "";
  if (name == "SJIS") number = 932;
  if (name == "EUC-CN") number = 936;
  if (name == "EUC-JP") number = 20932;  // Windows' EUC-JP table
  if (name == "EUC-KR") number = 949;    // a superset, alike on every EUC-KR pair
  if (number != utf16le_codepage && !IsValidCodePage(number)) return std::nullopt;
  return codepage_decoder(std::unique_ptr<converter, converter_deleter>(new converter{number}));
}

std::expected<std::string, std::size_t> codepage_decoder::decode(std::span<const std::uint8_t> bytes) const {
  const UINT codepage = converter_->codepage;
  if (codepage == utf16le_codepage) return decode_utf16le(bytes);
  if (bytes.empty()) return std::string();
  // A BIFF string is at most 65,535 bytes, far below int's range.
  const char* in = reinterpret_cast<const char*>(bytes.data());
  const int in_size = static_cast<int>(bytes.size());
  const int units = MultiByteToWideChar(codepage, MB_ERR_INVALID_CHARS, in, in_size, nullptr, 0);
  if (units <= 0) return std::unexpected(first_bad_offset(codepage, bytes));
  std::vector<wchar_t> wide(static_cast<std::size_t>(units));
  MultiByteToWideChar(codepage, MB_ERR_INVALID_CHARS, in, in_size, wide.data(), units);
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, out.data(), size, nullptr, nullptr);
  return out;
}
