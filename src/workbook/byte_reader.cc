// The bounds-checked cursor of byte_reader.h; every multi-byte read is
// assembled byte by byte, so host byte order never matters.
#include "workbook/byte_reader.h"

#include <bit>

std::optional<std::uint64_t> byte_reader::little_endian(std::size_t width) {
  if (remaining() < width) return std::nullopt;
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i)
    value |= std::uint64_t{bytes_[position_ + i]} << (8 * i);
  position_ += width;
  return value;
}

std::optional<std::uint8_t> byte_reader::u8() {
  auto value = little_endian(1);
  if (!value) return std::nullopt;
  return static_cast<std::uint8_t>(*value);
}

std::optional<std::uint16_t> byte_reader::u16() {
  auto value = little_endian(2);
  if (!value) return std::nullopt;
  return static_cast<std::uint16_t>(*value);
}

std::optional<std::uint32_t> byte_reader::u32() {
  auto value = little_endian(4);
  if (!value) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

std::optional<double> byte_reader::f64() {
  auto value = little_endian(8);
  if (!value) return std::nullopt;
  return std::bit_cast<double>(*value);
}

std::optional<std::span<const std::uint8_t>> byte_reader::bytes(std::size_t count) {
  if (remaining() < count) return std::nullopt;
  auto part = bytes_.subspan(position_, count);
  position_ += count;
  return part;
}

bool byte_reader::skip(std::size_t count) {
  if (remaining() < count) return false;
  position_ += count;
  return true;
}
