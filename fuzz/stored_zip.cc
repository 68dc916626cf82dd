#include "stored_zip.h"

#include <array>

namespace {

std::array<std::uint32_t, 256> crc_table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

std::uint32_t crc32(std::span<const std::uint8_t> data) {
  static const auto table = crc_table();
  std::uint32_t c = 0xFFFFFFFFu;
  for (const std::uint8_t byte : data) c = table[(c ^ byte) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(value & 0xFF);
  out.push_back((value >> 8) & 0xFF);
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// The fields a local header and its central directory entry share, from
// "version needed" to the name length.
void common_fields(std::vector<std::uint8_t>& out, std::uint32_t crc, std::uint32_t size, std::size_t name_size) {
  put16(out, 20);  // version needed
  put16(out, 0);   // flags
  put16(out, 0);   // stored
  put16(out, 0);   // time
  put16(out, 0x21);  // date: 1980-01-01
  put32(out, crc);
  put32(out, size);
  put32(out, size);
  put16(out, static_cast<std::uint32_t>(name_size));
  put16(out, 0);  // extra length
}

}  // namespace

std::vector<std::uint8_t> stored_zip(std::string_view name, std::span<const std::uint8_t> data) {
  const std::uint32_t crc = crc32(data);
  const auto size = static_cast<std::uint32_t>(data.size());
  std::vector<std::uint8_t> out;
  out.reserve(data.size() + 2 * name.size() + 128);
  put32(out, 0x04034B50);
  common_fields(out, crc, size, name.size());
  out.insert(out.end(), name.begin(), name.end());
  out.insert(out.end(), data.begin(), data.end());

  const auto directory = static_cast<std::uint32_t>(out.size());
  put32(out, 0x02014B50);
  put16(out, 20);  // version made by
  common_fields(out, crc, size, name.size());
  put16(out, 0);  // comment length
  put16(out, 0);  // disk
  put16(out, 0);  // internal attributes
  put32(out, 0);  // external attributes
  put32(out, 0);  // local header offset
  out.insert(out.end(), name.begin(), name.end());
  const auto directory_size = static_cast<std::uint32_t>(out.size()) - directory;

  put32(out, 0x06054B50);
  put16(out, 0);  // this disk
  put16(out, 0);  // directory's disk
  put16(out, 1);
  put16(out, 1);
  put32(out, directory_size);
  put32(out, directory);
  put16(out, 0);  // comment length
  return out;
}
