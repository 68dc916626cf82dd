// Reads a record's data and the CONTINUE records after it as one run of
// bytes, except inside a string's characters: there each CONTINUE starts
// with a fresh option byte that says whether the characters go on as 8-bit
// or 16-bit. What the bytes mean is left to biff_strings.h and the callers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "workbook/byte_reader.h"
#include "workbook/xls/utf16_writer.h"

class biff_continued_reader {
 public:
  // `segments`: the record's data, then each CONTINUE record's data.
  explicit biff_continued_reader(std::vector<std::span<const std::uint8_t>> segments);

  // Bytes left in this segment and the ones after it.
  std::size_t remaining() const { return remaining_; }

  // Each fails (nullopt or false) when the bytes run out; the cursor is
  // then somewhere past the last good read, and the caller gives up.
  std::optional<std::uint8_t> u8();
  std::optional<std::uint16_t> u16();
  std::optional<std::uint32_t> u32();
  bool skip(std::size_t count);

  // Hands `count` characters to `out`, 16-bit wide when `wide`; a new
  // segment reached on the way brings its own option byte.
  bool characters(std::size_t count, bool wide, utf16_writer& out);

 private:
  // The reader of the current segment, moved on past exhausted ones.
  byte_reader* current();

  std::vector<byte_reader> segments_;
  std::size_t index_ = 0;
  // Kept as a count: summing the segments on every string would make a
  // table of many strings over many records quadratic.
  std::size_t remaining_ = 0;
};
