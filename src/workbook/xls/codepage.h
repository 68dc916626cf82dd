// Turns BIFF5/7 byte strings into UTF-8 by the workbook's
// CODEPAGE record. BIFF8 strings are Unicode and do not come here.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "common/codepage_text.h"

class xls_codepage {
 public:
  // Excel 95 writes no CODEPAGE record when it uses Windows Latin 1.
  static constexpr std::uint16_t default_codepage = 1252;

  // A decoder for the Windows code page number `codepage`; nullopt when it
  // is not in known() or the platform has no table for it.
  static std::optional<xls_codepage> open(std::uint16_t codepage);

  // Every code page number open() takes, ascending, with glibc iconv's
  // name for it (Windows goes by the number).
  static std::span<const std::pair<std::uint16_t, const char*>> known();

  // The UTF-8 form of `bytes`; an ASCII message when they are not valid
  // text in the code page.
  std::expected<std::string, std::string> decode(std::span<const std::uint8_t> bytes) const;

 private:
  xls_codepage(std::uint16_t codepage, codepage_decoder decoder)
      : codepage_(codepage), decoder_(std::move(decoder)) {}

  std::uint16_t codepage_;
  codepage_decoder decoder_;
};
