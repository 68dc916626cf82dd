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
  std::optional<std::uint8_t> u8();
  std::optional<std::uint16_t> u16();
  std::optional<std::uint32_t> u32();
  std::optional<double> f64();
  std::optional<std::span<const std::uint8_t>> bytes(std::size_t count);

  // False, moving nowhere, when fewer than `count` bytes are left.
  bool skip(std::size_t count);

 private:
  std::optional<std::uint64_t> little_endian(std::size_t width);

  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};
