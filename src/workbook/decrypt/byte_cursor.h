// The workbook's byte cursor (byte_reader) over the bytes of an encryption
// header, with each failed read turned into a corrupt error that names the
// structure and the field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "workbook/byte_reader.h"
#include "workbook/decrypt/decrypt_error.h"

class byte_cursor {
 public:
  byte_cursor(std::span<const std::uint8_t> bytes, std::string structure)
      : reader_(bytes), structure_(std::move(structure)) {}

  std::size_t left() const { return reader_.remaining(); }
  std::size_t offset() const { return reader_.position(); }

  decrypt_result<std::uint16_t> u16(const char* field);
  decrypt_result<std::uint32_t> u32(const char* field);
  decrypt_result<std::uint64_t> u64(const char* field);
  decrypt_result<std::span<const std::uint8_t>> bytes(std::size_t count, const char* field);

  // A corrupt error naming the structure.
  decrypt_error fault(const std::string& what) const;

 private:
  template <typename value>
  decrypt_result<value> checked(std::optional<value> read, std::size_t width, const char* field) const;

  byte_reader reader_;
  std::string structure_;
};
