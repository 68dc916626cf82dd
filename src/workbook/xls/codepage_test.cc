// The BIFF5/7 code pages: every one the reader takes opens and decodes a
// few characteristic bytes as the code page's own table has them (the
// expected texts are Python's codecs' reading of the same bytes).
#include "workbook/xls/codepage.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Exercises xls_codepage through open(), decode() and known(). The first test decodes one sample
// for each code page and then compares the sampled numbers with known(), so a page added without a
// sample fails. The second covers the two refusals: a number that open() does not take, and a byte
// that has no meaning in a page that did open. Both pass their literals through bytes_of() to get
// the unsigned bytes decode() wants.
std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

TEST(xls_codepage, decodes_every_code_page_it_takes) {
  const struct {
    std::uint16_t codepage;
    const char* bytes;
    const char* text;
  } samples[] = {
      {367, "\x41\x7E", "A~"},
      {437, "\xA1\xC1\xE1", "í┴ß"},
      {737, "\xA1\xC1\xE1", "κ┴ά"},
      {775, "\xA1\xC1\xE1", "Ī┴ß"},
      {850, "\xA1\xC1\xE1", "í┴ß"},
      {852, "\xA1\xC1\xE1", "í┴ß"},
      {855, "\xA1\xC1\xE1", "А┴р"},
      {857, "\xA1\xC1\xE1", "í┴ß"},
      {858, "\xA1\xC1\xE1", "í┴ß"},
      {860, "\xA1\xC1\xE1", "í┴ß"},
      {861, "\xA1\xC1\xE1", "í┴ß"},
      {862, "\xA1\xC1\xE1", "í┴ß"},
      {863, "\xA1\xC1\xE1", "´┴ß"},
      {864, "\xA1\xC1\xE1", "\u00ADﺀﻓ"},
      {865, "\xA1\xC1\xE1", "í┴ß"},
      {866, "\xA1\xC1\xE1", "б┴с"},
      {869, "\xA1\xC1\xE1", "ΐ┴η"},
      {874, "\xA1\xC1\xE1", "กมแ"},
      {932, "\x93\xFA\x96\x7B\x8C\xEA", "日本語"},
      {936, "\xD6\xD0\xCE\xC4", "中文"},
      {949, "\xC7\xD1\xB1\xB9\xBE\xEE", "한국어"},
      {950, "\xA4\xA4\xA4\xE5", "中文"},
      {1200, "\x2D\x4E\x87\x65", "中文"},
      {1250, "\xA1\xC1\xE1", "ˇÁá"},
      {1251, "\xA1\xC1\xE1", "ЎБб"},
      {1252, "\xA1\xC1\xE1", "¡Áá"},
      {1253, "\xA1\xC1\xE1", "΅Αα"},
      {1254, "\xA1\xC1\xE1", "¡Áá"},
      {1255, "\xA1\xC1\xE1", "¡\u05B1ב"},
      {1256, "\xA1\xC1\xE1", "،ءل"},
      {1257, "\xA2\xC1\xE1", "¢Įį"},
      {1258, "\xA1\xC1\xE1", "¡Áá"},
      {1361, "\xD0\x65\x8A\x82", "한국"},
      {10000, "\xA1\xC1\xE1", "°¡·"},
      {10001, "\x93\xFA\x96\x7B", "日本"},
      {10007, "\xA1\xC1\xE1", "°Ѕб"},
      {10008, "\xD6\xD0\xCE\xC4", "中文"},
      {10029, "\xA1\xC1\xE1", "°ŃŠ"},
      {20127, "\x41\x7E", "A~"},
      {20866, "\xA1\xC1\xE1", "║аА"},
      {21866, "\xA1\xC1\xE1", "║аА"},
      {28591, "\xA1\xC1\xE1", "¡Áá"},
      {28592, "\xA1\xC1\xE1", "ĄÁá"},
      {28593, "\xA1\xC1\xE1", "ĦÁá"},
      {28594, "\xA1\xC1\xE1", "ĄÁá"},
      {28595, "\xA1\xC1\xE1", "ЁСс"},
      {28596, "\xA4\xC1\xE1", "¤ءف"},
      {28597, "\xA1\xC1\xE1", "‘Αα"},
      {28598, "\xA2\xDF\xE1", "¢‗ב"},
      {28599, "\xA1\xC1\xE1", "¡Áá"},
      {28603, "\xA1\xC1\xE1", "”Įį"},
      {28605, "\xA1\xC1\xE1", "¡Áá"},
      {32768, "\xA1\xC1\xE1", "°¡·"},
      {32769, "\xA1\xC1\xE1", "¡Áá"},
      {51932, "\xC6\xFC\xCB\xDC", "日本"},
      {51949, "\xC7\xD1\xB1\xB9", "한국"},
      {54936, "\xD6\xD0\xCE\xC4", "中文"},
      {65001, "\xE4\xB8\xAD\xE6\x96\x87", "中文"},
  };
  std::set<std::uint16_t> sampled;
  for (const auto& sample : samples) {
    // The checks below are the same for every row, so the trace adds the code page number to a
    // failure message.
    SCOPED_TRACE(sample.codepage);
    sampled.insert(sample.codepage);
    const auto decoder = xls_codepage::open(sample.codepage);
    // ASSERT rather than EXPECT, since the next line dereferences the decoder and would have
    // nothing to work on.
    ASSERT_TRUE(decoder);
    // The literal turns into a string_view that ends at the first zero byte, so a sample must not
    // contain one. The row for 1200 uses characters with two nonzero bytes each: 2D 4E is U+4E2D.
    const auto text = decoder->decode(bytes_of(sample.bytes));
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(*text, sample.text);
  }
  for (const auto& [codepage, name] : xls_codepage::known()) EXPECT_TRUE(sampled.contains(codepage)) << name;
  // The loop shows that every known page was sampled; equal sizes also rule out a number listed
  // twice in known(), which the sorted check on that table lets through.
  EXPECT_EQ(sampled.size(), xls_codepage::known().size());
}

TEST(xls_codepage, refuses_code_pages_without_a_faithful_converter_and_bytes_outside_one) {
  // DOS Arabic, Mac Traditional Chinese, Korean, Greek, Icelandic and
  // Turkish, EBCDIC, and a number that is no code page.
  for (const std::uint16_t codepage : {720, 10002, 10003, 10006, 10079, 10081, 37, 30583})
    EXPECT_FALSE(xls_codepage::open(codepage)) << codepage;

  const auto japanese = xls_codepage::open(10001);
  ASSERT_TRUE(japanese);
  // Apple's copyright sign, a byte Shift_JIS does not have: refused, not guessed.
  const auto apple_only = japanese->decode(bytes_of("\x93\xFA\xFD"));
  ASSERT_FALSE(apple_only);
  // The offset counts bytes from zero, not characters: 93 FA is one character in bytes 0 and 1, so
  // FD is byte 2.
  EXPECT_EQ(apple_only.error(), "the text at byte 2 is not valid in code page 10001");
}

}  // namespace
