// Bounds-checked little-endian reads for the encryption headers.
#include "workbook/decrypt/byte_cursor.h"

decrypt_error byte_cursor::fault(const std::string& what) const {
  return decrypt_error{decrypt_error::kind::corrupt, structure_ + ": " + what};
}

decrypt_result<std::span<const std::uint8_t>> byte_cursor::bytes(std::size_t count, const char* field) {
  if (count > left())
    return std::unexpected(fault(std::string(field) + " needs " + std::to_string(count) + " bytes, " +
                                 std::to_string(left()) + " are left"));
  auto taken = bytes_.subspan(at_, count);
  at_ += count;
  return taken;
}

decrypt_result<std::uint16_t> byte_cursor::u16(const char* field) {
  auto taken = bytes(2, field);
  if (!taken) return std::unexpected(taken.error());
  return static_cast<std::uint16_t>((*taken)[0] | (*taken)[1] << 8);
}

decrypt_result<std::uint32_t> byte_cursor::u32(const char* field) {
  auto taken = bytes(4, field);
  if (!taken) return std::unexpected(taken.error());
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | (*taken)[static_cast<std::size_t>(i)];
  return value;
}

decrypt_result<std::uint64_t> byte_cursor::u64(const char* field) {
  auto taken = bytes(8, field);
  if (!taken) return std::unexpected(taken.error());
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | (*taken)[static_cast<std::size_t>(i)];
  return value;
}
