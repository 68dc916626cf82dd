// UTF-16 code units, as BIFF8 strings carry them, written out as UTF-8 as
// they arrive. A string's characters may come in several pieces (one per
// CONTINUE record, each 8-bit or 16-bit), so a surrogate pair split
// between two pieces is still joined. Where the bytes come from is the
// caller's business.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

class utf16_writer {
 public:
  explicit utf16_writer(std::string& out) : out_(out) {}

  // Characters stored as one byte each: U+0000 to U+00FF.
  void add_8bit(std::span<const std::uint8_t> bytes);

  // Characters stored as 16-bit little-endian code units; an odd last byte
  // is ignored (the caller never passes one).
  void add_16bit(std::span<const std::uint8_t> bytes);

  // Index of the first code unit that is a surrogate without its partner
  // (a high surrogate still open counts), which has no UTF-8 form.
  std::optional<std::size_t> unpaired_surrogate() const;

 private:
  std::string& out_;
  std::size_t units_ = 0;                        // code units seen so far
  std::optional<std::size_t> open_high_;         // index of a high surrogate awaiting its low one
  char16_t high_ = 0;
  std::optional<std::size_t> unpaired_;
};
