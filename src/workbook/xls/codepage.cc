// The code pages a workbook may name, decoded by the platform's tables
// (common/codepage_text.h).
#include "workbook/xls/codepage.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

using codepage_name = std::pair<std::uint16_t, const char*>;

// The code pages Excel writes into a CODEPAGE record (Windows, DOS,
// Macintosh, East Asian) and the ISO and KOI8 ones that other writers take
// Windows numbers for, each with the glibc converter that decodes it as
// the code page's own table does (compared with Python's codecs, every
// byte of the single-byte ones). Left out, and so refused by number, where glibc has no such
// converter: 720 (DOS Arabic), Mac Arabic, Hebrew, Greek, Thai and Turkish
// (10004-10006, 10021, 10081); Mac Icelandic (10079), whose glibc MAC-IS is
// another table; Mac Chinese Traditional and Korean (10002, 10003), where
// glibc's BIG5 and EUC-KR pass Apple's single bytes 0x80-0x85 through as
// control characters. For Mac Japanese and Chinese Simplified the base
// encodings decode every character both have alike and refuse Apple's
// additions.
constexpr std::array<codepage_name, 58> codepages{{
    {367, "ASCII"},
    {437, "CP437"},
    {737, "CP737"},
    {775, "CP775"},
    {850, "CP850"},
    {852, "CP852"},
    {855, "CP855"},
    {857, "CP857"},
    {858, "CP858"},
    {860, "CP860"},
    {861, "CP861"},
    {862, "CP862"},
    {863, "CP863"},
    {864, "CP864"},
    {865, "CP865"},
    {866, "CP866"},
    {869, "CP869"},
    {874, "CP874"},
    {932, "CP932"},
    {936, "CP936"},
    {949, "CP949"},
    {950, "CP950"},
    {1200, "UTF-16LE"},
    {1250, "CP1250"},
    {1251, "CP1251"},
    {1252, "CP1252"},
    {1253, "CP1253"},
    {1254, "CP1254"},
    {1255, "CP1255"},
    {1256, "CP1256"},
    {1257, "CP1257"},
    {1258, "CP1258"},
    {1361, "JOHAB"},
    {10000, "MACINTOSH"},
    {10001, "SJIS"},  // Mac Japanese
    {10007, "MAC-CYRILLIC"},
    {10008, "EUC-CN"},  // Mac Chinese Simplified
    {10029, "MAC-CENTRALEUROPE"},
    {20127, "ASCII"},
    {20866, "KOI8-R"},
    {21866, "KOI8-U"},
    {28591, "ISO-8859-1"},
    {28592, "ISO-8859-2"},
    {28593, "ISO-8859-3"},
    {28594, "ISO-8859-4"},
    {28595, "ISO-8859-5"},
    {28596, "ISO-8859-6"},
    {28597, "ISO-8859-7"},
    {28598, "ISO-8859-8"},
    {28599, "ISO-8859-9"},
    {28603, "ISO-8859-13"},
    {28605, "ISO-8859-15"},
    {32768, "MACINTOSH"},  // Apple Roman, as BIFF writes it
    {32769, "CP1252"},     // Windows Latin 1, as BIFF2-4 wrote it
    {51932, "EUC-JP"},
    {51949, "EUC-KR"},
    {54936, "GB18030"},
    {65001, "UTF-8"},
}};
static_assert(std::ranges::is_sorted(codepages, {}, &codepage_name::first));

}  // namespace

std::span<const codepage_name> xls_codepage::known() { return codepages; }

std::optional<xls_codepage> xls_codepage::open(std::uint16_t codepage) {
  const auto found = std::ranges::lower_bound(codepages, codepage, {}, &codepage_name::first);
  if (found == codepages.end() || found->first != codepage) return std::nullopt;
  auto decoder = codepage_decoder::open(codepage, found->second);
  if (!decoder) return std::nullopt;
  return xls_codepage(codepage, std::move(*decoder));
}

std::expected<std::string, std::string> xls_codepage::decode(std::span<const std::uint8_t> bytes) const {
  auto text = decoder_.decode(bytes);
  if (!text)
    return std::unexpected("the text at byte " + std::to_string(text.error()) + " is not valid in code page " +
                           std::to_string(codepage_));
  return std::move(*text);
}
