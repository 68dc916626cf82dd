/*
 * Passes each read to the underlying reader and turns an empty result into a corrupt error stating
 * the structure, the field, the bytes needed and the bytes left.
 */
#include "workbook/decrypt/byte_cursor.h"

decrypt_error byte_cursor::fault(const std::string& what) const {
  return decrypt_error{decrypt_error::kind::corrupt, structure_ + ": " + what};
}

template <typename value>
decrypt_result<value> byte_cursor::checked(std::optional<value> read, std::size_t width, const char* field) const {
  // `width` serves only the message; the read has already happened in the caller.
  if (read) return *read;
  return std::unexpected(fault(std::string(field) + " needs " + std::to_string(width) + " bytes, " +
                               std::to_string(left()) + " are left"));
}

decrypt_result<std::span<const std::uint8_t>> byte_cursor::bytes(std::size_t count, const char* field) {
  // Taken before the read, so the message gives the count the read started with: "FILEPASS: Salt
  // needs 16 bytes, 10 are left".
  const std::size_t before = left();
  auto taken = reader_.bytes(count);
  if (taken) return *taken;
  return std::unexpected(fault(std::string(field) + " needs " + std::to_string(count) + " bytes, " +
                               std::to_string(before) + " are left"));
}

decrypt_result<std::uint16_t> byte_cursor::u16(const char* field) { return checked(reader_.u16(), 2, field); }
decrypt_result<std::uint32_t> byte_cursor::u32(const char* field) { return checked(reader_.u32(), 4, field); }
decrypt_result<std::uint64_t> byte_cursor::u64(const char* field) { return checked(reader_.u64(), 8, field); }
