// Text in Windows code pages, converted by the platform's own tables:
// glibc's iconv on Linux (codepage_text_iconv.cc), Windows' code pages on
// Windows (codepage_text_win32.cc). Both sides give the same bytes for every
// character; the tables differ only in GBK's private-use area, which the
// tool treats as having no GBK form on both.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Appends the GBK form of `run`, which is valid UTF-8; each character GBK
// has no form for (private-use ones included) becomes one "?". Returns 0,
// or the errno when the platform has no working converter.
int append_gbk_of_valid_utf8(std::string& out, std::string_view run);

// A decoder from one Windows code page to UTF-8, for the byte strings of
// old workbooks. Move-only: it owns the platform's converter.
class codepage_decoder {
 public:
  // nullopt when the platform has no table for `codepage`. glibc opens
  // it by `iconv_name`, Windows by the number.
  static std::optional<codepage_decoder> open(std::uint16_t codepage, const char* iconv_name);

  // The UTF-8 form of `bytes`, or the offset of the first byte that is not
  // valid text in the code page.
  std::expected<std::string, std::size_t> decode(std::span<const std::uint8_t> bytes) const;

  struct converter;
  struct converter_deleter {
    void operator()(converter* c) const;
  };

 private:
  explicit codepage_decoder(std::unique_ptr<converter, converter_deleter> c) : converter_(std::move(c)) {}
  std::unique_ptr<converter, converter_deleter> converter_;
};
