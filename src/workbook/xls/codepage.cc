// The workbook's code page, decoded by the platform's tables
// (common/codepage_text.h).
#include "workbook/xls/codepage.h"

#include <utility>

std::optional<xls_codepage> xls_codepage::open(std::uint16_t codepage) {
  auto decoder = codepage_decoder::open(codepage);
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
