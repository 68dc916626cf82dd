#include "workbook/format.h"

#include <algorithm>

namespace {

constexpr std::array<std::uint8_t, 4> zip_magic{0x50, 0x4B, 0x03, 0x04};

bool starts_with(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> magic) {
  return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

// The record header at the start of a bare stream: a BIFF2, 3 or 4 BOF
// record (type 0x0009, 0x0209 or 0x0409, little-endian) of 4 to 16 bytes.
bool old_biff_bof(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 4 || bytes[0] != 0x09 || bytes[1] > 0x04 || (bytes[1] & 0x01) != 0) return false;
  const unsigned length = bytes[2] | (bytes[3] << 8);
  return length >= 4 && length <= 16;
}

// A BIFF5 or BIFF8 BOF record (type 0x0809).
bool biff5_bof(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 4 && bytes[0] == 0x09 && bytes[1] == 0x08;
}

}  // namespace

workbook_format format_of(std::span<const std::uint8_t> bytes) {
  if (starts_with(bytes, zip_magic)) return workbook_format::xlsx;
  if (starts_with(bytes, ole2_magic)) return workbook_format::xls;
  return workbook_format::other;
}

workbook_error refusal_of_other(std::span<const std::uint8_t> bytes) {
  if (old_biff_bof(bytes))
    return {workbook_error::kind::unsupported, "a BIFF2, BIFF3 or BIFF4 workbook (before Excel 5)"};
  if (biff5_bof(bytes))
    return {workbook_error::kind::not_a_workbook, "a bare BIFF stream, not inside an OLE2 compound file"};
  return {workbook_error::kind::not_a_workbook, {}};
}
