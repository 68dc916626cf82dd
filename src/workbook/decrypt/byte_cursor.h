// A little-endian cursor over the bytes of an encryption header: every
// read is bounds-checked and fails with a corrupt error naming the
// structure, never reading past the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "workbook/decrypt/decrypt_error.h"

class byte_cursor {
 public:
  byte_cursor(std::span<const std::uint8_t> bytes, std::string structure)
      : bytes_(bytes), structure_(std::move(structure)) {}

  std::size_t left() const { return bytes_.size() - at_; }
  std::size_t offset() const { return at_; }

  decrypt_result<std::uint16_t> u16(const char* field);
  decrypt_result<std::uint32_t> u32(const char* field);
  decrypt_result<std::uint64_t> u64(const char* field);
  decrypt_result<std::span<const std::uint8_t>> bytes(std::size_t count, const char* field);

  // A corrupt error naming the structure.
  decrypt_error fault(const std::string& what) const;

 private:
  std::span<const std::uint8_t> bytes_;
  std::string structure_;
  std::size_t at_ = 0;
};
