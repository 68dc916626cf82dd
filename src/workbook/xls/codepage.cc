// Windows code page numbers to iconv names, and the conversion itself.
#include "workbook/xls/codepage.h"

#include <array>
#include <cerrno>
#include <utility>

namespace {

// Code page numbers whose iconv name is not simply "CP" and the number.
constexpr std::array<std::pair<std::uint16_t, const char*>, 7> named_codepages{{
    {367, "ASCII"},
    {1200, "UTF-16LE"},
    {1361, "JOHAB"},
    {10000, "MACINTOSH"},
    {32768, "MACINTOSH"},  // Apple Roman, as BIFF writes it
    {32769, "CP1252"},     // Windows Latin 1, as BIFF2-4 wrote it
    {65001, "UTF-8"},
}};

std::string iconv_name(std::uint16_t codepage) {
  for (const auto& [number, name] : named_codepages)
    if (number == codepage) return name;
  return "CP" + std::to_string(codepage);
}

}  // namespace

std::optional<xls_codepage> xls_codepage::open(std::uint16_t codepage) {
  iconv_handle converter("UTF-8", iconv_name(codepage).c_str());
  if (!converter) return std::nullopt;
  return xls_codepage(codepage, std::move(converter));
}

std::expected<std::string, std::string> xls_codepage::decode(
    std::span<const std::uint8_t> bytes) const {
  iconv(converter_.get(), nullptr, nullptr, nullptr, nullptr);
  std::string out;
  // No code page takes more than 4 UTF-8 bytes for one input byte; the
  // input is already in memory, so this is bounded by the file.
  out.resize(bytes.size() * 4 + 8);
  char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
  std::size_t in_left = bytes.size();
  char* to = out.data();
  std::size_t to_left = out.size();
  if (iconv(converter_.get(), &in, &in_left, &to, &to_left) == static_cast<std::size_t>(-1) ||
      iconv(converter_.get(), nullptr, nullptr, &to, &to_left) == static_cast<std::size_t>(-1))
    return std::unexpected("the text at byte " + std::to_string(bytes.size() - in_left) +
                           " is not valid in code page " + std::to_string(codepage_));
  out.resize(out.size() - to_left);
  return out;
}
