// Moves through a record and its CONTINUE records; the string layouts on
// top of it are biff_strings.cc's.
#include "workbook/xls/biff_continued_reader.h"

#include <algorithm>

// Presents the segments as one run of bytes, with a byte_reader for each, an index to the one in
// use and a count of the bytes left. The integer reads and skip() go through current(), which
// steps over exhausted segments, so a number may straddle two records. characters() handles the
// boundaries itself, because there an option byte comes first. Whatever takes bytes must lower
// remaining_ by as many, since nothing recounts the segments.
biff_continued_reader::biff_continued_reader(std::vector<std::span<const std::uint8_t>> segments) {
  segments_.reserve(segments.size());
  for (auto segment : segments) {
    segments_.emplace_back(segment);
    remaining_ += segment.size();
  }
}

byte_reader* biff_continued_reader::current() {
  while (index_ < segments_.size() && segments_[index_].at_end()) ++index_;
  return index_ < segments_.size() ? &segments_[index_] : nullptr;
}

std::optional<std::uint8_t> biff_continued_reader::u8() {
  byte_reader* reader = current();
  if (reader == nullptr) return std::nullopt;
  --remaining_;
  return reader->u8();
}

std::optional<std::uint16_t> biff_continued_reader::u16() {
  // Taken byte by byte, low byte first, so the halves may lie in different segments: 0x34 ending
  // one and 0x12 starting the next give 0x1234.
  const auto low = u8();
  const auto high = low ? u8() : std::nullopt;
  if (!high) return std::nullopt;
  return static_cast<std::uint16_t>(*low | (*high << 8));
}

std::optional<std::uint32_t> biff_continued_reader::u32() {
  const auto low = u16();
  const auto high = low ? u16() : std::nullopt;
  if (!high) return std::nullopt;
  return std::uint32_t{*low} | (std::uint32_t{*high} << 16);
}

bool biff_continued_reader::skip(std::size_t count) {
  while (count > 0) {
    byte_reader* reader = current();
    if (reader == nullptr) return false;
    const std::size_t here = std::min(count, reader->remaining());
    reader->skip(here);
    remaining_ -= here;
    count -= here;
  }
  return true;
}

bool biff_continued_reader::characters(std::size_t count, bool wide, utf16_writer& out) {
  while (count > 0) {
    if (index_ >= segments_.size()) return false;
    byte_reader& reader = segments_[index_];
    // The boundary is crossed only while characters are still due. A string that ends exactly with
    // its segment leaves the next segment's first byte alone, as that is then ordinary data.
    if (reader.at_end()) {
      if (++index_ >= segments_.size()) return false;
      const auto option = segments_[index_].u8();
      if (!option) return false;
      --remaining_;
      wide = (*option & 0x01) != 0;
      continue;
    }
    // As many characters as this record holds, taken at once.
    const std::size_t width = wide ? 2 : 1;
    // Five bytes left at width 2 give two characters; the odd byte makes the next round's count 0.
    const std::size_t here = std::min(count, reader.remaining() / width);
    if (here == 0) return false;  // a code unit split between two records
    const auto bytes = reader.bytes(here * width);
    if (!bytes) return false;
    if (wide)
      out.add_16bit(*bytes);
    else
      out.add_8bit(*bytes);
    remaining_ -= here * width;
    count -= here;
  }
  return true;
}
