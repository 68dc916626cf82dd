// Turns BIFF5/7 byte strings into UTF-8 through iconv, by the workbook's
// CODEPAGE record. BIFF8 strings are Unicode and do not come here.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "common/iconv_handle.h"

class xls_codepage {
 public:
  // Excel 95 writes no CODEPAGE record when it uses Windows Latin 1.
  static constexpr std::uint16_t default_codepage = 1252;

  // A decoder for the Windows code page number `codepage`; nullopt when it
  // is not in known() or iconv cannot open it.
  static std::optional<xls_codepage> open(std::uint16_t codepage);

  // Every code page number open() takes, ascending, with iconv's name for it.
  static std::span<const std::pair<std::uint16_t, const char*>> known();

  // The UTF-8 form of `bytes`; an ASCII message when they are not valid
  // text in the code page.
  std::expected<std::string, std::string> decode(std::span<const std::uint8_t> bytes) const;

 private:
  xls_codepage(std::uint16_t codepage, iconv_handle converter)
      : codepage_(codepage), converter_(std::move(converter)) {}

  std::uint16_t codepage_;
  iconv_handle converter_;
};
