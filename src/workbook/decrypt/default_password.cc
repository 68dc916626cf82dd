// The built-in default password as UTF-16LE.
#include "workbook/decrypt/decrypt_error.h"

#include <array>

std::span<const std::uint8_t> default_password_utf16le() {
  static constexpr std::array<std::uint8_t, 30> password = {
      'V', 0, 'e', 0, 'l', 0, 'v', 0, 'e', 0, 't', 0, 'S', 0, 'w', 0,
      'e', 0, 'a', 0, 't', 0, 's', 0, 'h', 0, 'o', 0, 'p', 0,
  };
  return password;
}
