// A bounds-checked little-endian cursor over bytes read from a file. Every
// read either succeeds whole or fails and leaves the cursor where it was,
// so a caller never sees a value made from bytes past the end. What the
// bytes mean is left to the callers (the BIFF record readers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

class byte_reader {
 public:
  explicit byte_reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t position() const { return position_; }
  std::size_t remaining() const { return bytes_.size() - position_; }
  bool at_end() const { return remaining() == 0; }

  // Each returns nullopt, reading nothing, when too few bytes are left.
  // Defined here, to be inlined: a big BIFF stream takes millions of them.
  std::optional<std::uint8_t> u8() {
    auto value = little_endian(1);
    if (!value) return std::nullopt;
    return static_cast<std::uint8_t>(*value);
  }
  std::optional<std::uint16_t> u16() {
    auto value = little_endian(2);
    if (!value) return std::nullopt;
    return static_cast<std::uint16_t>(*value);
  }
  std::optional<std::uint32_t> u32() {
    auto value = little_endian(4);
    if (!value) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
  }
  std::optional<std::uint64_t> u64() { return little_endian(8); }
  std::optional<double> f64();
  std::optional<std::span<const std::uint8_t>> bytes(std::size_t count) {
    if (remaining() < count) return std::nullopt;
    auto part = bytes_.subspan(position_, count);
    position_ += count;
    return part;
  }

  // False, moving nowhere, when fewer than `count` bytes are left.
  bool skip(std::size_t count) {
    if (remaining() < count) return false;
    position_ += count;
    return true;
  }

 private:
  // Assembled byte by byte, so host byte order never matters.
  std::optional<std::uint64_t> little_endian(std::size_t width) {
    if (remaining() < width) return std::nullopt;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value |= std::uint64_t{bytes_[position_ + i]} << (8 * i);
    position_ += width;
    return value;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};
