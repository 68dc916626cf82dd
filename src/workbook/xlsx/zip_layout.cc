// The central directory walked with byte_reader, to find where each member
// lies; reading the members is zip_container's.
#include "workbook/xlsx/zip_layout.h"

#include <algorithm>

#include "workbook/byte_reader.h"
#include "workbook/xlsx/fault.h"

namespace {

constexpr std::uint32_t end_signature = 0x06054b50;
constexpr std::uint32_t zip64_end_signature = 0x06064b50;
constexpr std::uint32_t zip64_locator_signature = 0x07064b50;
constexpr std::uint32_t central_signature = 0x02014b50;
constexpr std::uint32_t local_signature = 0x04034b50;
constexpr std::size_t end_size = 22;
constexpr std::size_t zip64_locator_size = 20;
constexpr std::size_t local_header_size = 30;
constexpr std::size_t max_comment = 0xFFFF;
constexpr std::uint32_t escaped32 = 0xFFFFFFFF;

struct member_span {
  std::uint64_t begin;
  std::uint64_t end;
  std::size_t index;
};

struct directory {
  std::uint64_t entries;
  std::uint64_t offset;
};

std::optional<std::uint64_t> u64(byte_reader& in) {
  const auto low = in.u32();
  const auto high = in.u32();
  if (!low || !high) return std::nullopt;
  return std::uint64_t{*high} << 32 | *low;
}

byte_reader reader_at(std::span<const std::uint8_t> bytes, std::uint64_t offset) {
  return byte_reader(offset <= bytes.size() ? bytes.subspan(static_cast<std::size_t>(offset)) : bytes.last(0));
}

// The directory an end record at `at` describes, following the zip64
// locator when its fields are escaped.
std::optional<directory> directory_of_end(std::span<const std::uint8_t> bytes, std::size_t at) {
  byte_reader end = reader_at(bytes, at);
  if (end.u32() != end_signature || !end.skip(6)) return std::nullopt;
  const auto entries = end.u16();
  const auto size = end.u32();
  const auto offset = end.u32();
  if (!entries || !size || !offset) return std::nullopt;
  if (*entries != 0xFFFF && *offset != escaped32) return directory{*entries, *offset};
  if (at < zip64_locator_size) return std::nullopt;
  byte_reader locator = reader_at(bytes, at - zip64_locator_size);
  if (locator.u32() != zip64_locator_signature || !locator.skip(4)) return std::nullopt;
  const auto record_offset = u64(locator);
  if (!record_offset) return std::nullopt;
  byte_reader record = reader_at(bytes, *record_offset);
  if (record.u32() != zip64_end_signature || !record.skip(8 + 4 + 8 + 8)) return std::nullopt;
  const auto entries64 = u64(record);
  if (!entries64 || !record.skip(8)) return std::nullopt;
  const auto offset64 = u64(record);
  if (!offset64) return std::nullopt;
  return directory{*entries64, *offset64};
}

// The values a zip64 extra field holds for the fields that are escaped.
bool apply_zip64_extra(std::span<const std::uint8_t> extra, std::uint64_t& compressed, bool size_escaped,
                       std::uint64_t& offset) {
  byte_reader fields(extra);
  while (!fields.at_end()) {
    const auto id = fields.u16();
    const auto length = fields.u16();
    if (!id || !length) return false;
    const auto data = fields.bytes(*length);
    if (!data) return false;
    if (*id != 0x0001) continue;
    byte_reader values(*data);
    if (size_escaped && !values.skip(8)) return false;
    if (compressed == escaped32) {
      const auto value = u64(values);
      if (!value) return false;
      compressed = *value;
    }
    if (offset == escaped32) {
      const auto value = u64(values);
      if (!value) return false;
      offset = *value;
    }
    return true;
  }
  return compressed != escaped32 && offset != escaped32;
}

// Where each member's local header and data lie, if the directory lists
// exactly `names`.
std::optional<std::vector<member_span>> spans_of(std::span<const std::uint8_t> bytes, const directory& found,
                                                 const std::vector<std::string>& names) {
  if (found.entries != names.size()) return std::nullopt;
  std::vector<member_span> spans;
  spans.reserve(names.size());
  byte_reader central = reader_at(bytes, found.offset);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (central.u32() != central_signature || !central.skip(16)) return std::nullopt;
    const auto compressed32 = central.u32();
    const auto size32 = central.u32();
    const auto name_length = central.u16();
    const auto extra_length = central.u16();
    const auto comment_length = central.u16();
    if (!compressed32 || !size32 || !name_length || !extra_length || !comment_length || !central.skip(8))
      return std::nullopt;
    const auto offset32 = central.u32();
    const auto name = central.bytes(*name_length);
    const auto extra = central.bytes(*extra_length);
    if (!offset32 || !name || !extra || !central.skip(*comment_length)) return std::nullopt;
    if (!std::equal(name->begin(), name->end(), names[i].begin(), names[i].end())) return std::nullopt;
    std::uint64_t compressed = *compressed32;
    std::uint64_t offset = *offset32;
    if ((compressed == escaped32 || offset == escaped32 || *size32 == escaped32) &&
        !apply_zip64_extra(*extra, compressed, *size32 == escaped32, offset))
      return std::nullopt;
    byte_reader local = reader_at(bytes, offset);
    if (local.u32() != local_signature || !local.skip(22)) return std::nullopt;
    const auto local_name = local.u16();
    const auto local_extra = local.u16();
    if (!local_name || !local_extra) return std::nullopt;
    const std::uint64_t data = offset + local_header_size + *local_name + *local_extra;
    if (compressed > bytes.size() || data > bytes.size() - compressed) return std::nullopt;
    spans.push_back({offset, data + compressed, i});
  }
  return spans;
}

}  // namespace

std::optional<std::string> member_layout_fault(std::span<const std::uint8_t> bytes,
                                               const std::vector<std::string>& names) {
  if (bytes.size() < end_size) return "no end of central directory";
  const std::size_t last = bytes.size() - end_size;
  const std::size_t first = last > max_comment ? last - max_comment : 0;
  std::optional<std::vector<member_span>> spans;
  for (std::size_t at = last + 1; at-- > first && !spans;) {
    if (bytes[at] != 0x50 || bytes[at + 1] != 0x4B || bytes[at + 2] != 0x05 || bytes[at + 3] != 0x06) continue;
    if (const auto found = directory_of_end(bytes, at)) spans = spans_of(bytes, *found, names);
  }
  if (!spans) return "the central directory does not match the members libzip lists";
  std::sort(spans->begin(), spans->end(), [](const member_span& a, const member_span& b) { return a.begin < b.begin; });
  for (std::size_t i = 1; i < spans->size(); ++i) {
    const member_span& before = (*spans)[i - 1];
    const member_span& after = (*spans)[i];
    if (before.end > after.begin)
      return "members " + quoted(names[before.index]) + " and " + quoted(names[after.index]) + " overlap";
  }
  return std::nullopt;
}
