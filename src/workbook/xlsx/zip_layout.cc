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

// The index of the span that stands for the central directory.
constexpr std::size_t directory_index = SIZE_MAX;
constexpr std::uint16_t encrypted_flag = 0x0001;
constexpr std::uint16_t data_descriptor_flag = 0x0008;

// The fields of a member that a local header repeats from the central
// directory.
struct header_fields {
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressed = 0;
  std::uint64_t uncompressed = 0;
};

// The fields from the general-purpose flags to the extra field's length,
// laid out alike in a central directory entry and a local header.
struct shared_fields {
  header_fields header;
  std::uint16_t name_length;
  std::uint16_t extra_length;
};

std::optional<shared_fields> read_shared_fields(byte_reader& in) {
  const auto flags = in.u16();
  const auto method = in.u16();
  const auto crc = in.skip(4) ? in.u32() : std::nullopt;  // past the time and date
  const auto compressed = in.u32();
  const auto uncompressed = in.u32();
  const auto name_length = in.u16();
  const auto extra_length = in.u16();
  if (!flags || !method || !crc || !compressed || !uncompressed || !name_length || !extra_length)
    return std::nullopt;
  return shared_fields{{*flags, *method, *crc, *compressed, *uncompressed}, *name_length, *extra_length};
}

struct member_span {
  std::uint64_t begin;
  std::uint64_t end;
  std::size_t index;
  // What the local header disagrees on with the central directory, if anything.
  const char* disagreement;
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

// The values a zip64 extra field holds for the fields that are escaped, in
// the order the format gives them. A local header's field holds both sizes
// whenever it holds either (`both_sizes`).
bool apply_zip64_extra(std::span<const std::uint8_t> extra, std::uint64_t& uncompressed, std::uint64_t& compressed,
                       std::uint64_t& offset, bool both_sizes = false) {
  byte_reader fields(extra);
  while (!fields.at_end()) {
    const auto id = fields.u16();
    const auto length = fields.u16();
    if (!id || !length) return false;
    const auto data = fields.bytes(*length);
    if (!data) return false;
    if (*id != 0x0001) continue;
    byte_reader values(*data);
    const bool sizes_together = both_sizes && values.remaining() >= 16;
    for (std::uint64_t* field : {&uncompressed, &compressed, &offset}) {
      if (*field != escaped32 && !(sizes_together && field != &offset)) continue;
      const auto value = u64(values);
      if (!value) return false;
      *field = *value;
    }
    return true;
  }
  return uncompressed != escaped32 && compressed != escaped32 && offset != escaped32;
}

// A local header must agree with the central directory on what locates and
// decodes the data: the name (compared by the caller), the method, the
// encryption and the sizes and CRC. Times, dates and extra fields may
// differ; under a data descriptor the CRC and sizes may be left at zero, as
// streaming writers leave them. The data is read by the central directory's
// values, its CRC checked against them.
const char* local_disagreement(const header_fields& central, const header_fields& local) {
  if (local.method != central.method) return "the compression method";
  if ((local.flags & encrypted_flag) != (central.flags & encrypted_flag)) return "the encryption";
  const bool descriptor = (local.flags & data_descriptor_flag) != 0;
  const auto agrees = [descriptor](std::uint64_t local_value, std::uint64_t central_value) {
    return local_value == central_value || (descriptor && local_value == 0);
  };
  if (!agrees(local.crc, central.crc)) return "the CRC-32";
  if (!agrees(local.compressed, central.compressed) || !agrees(local.uncompressed, central.uncompressed))
    return "the sizes";
  return nullptr;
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
    if (central.u32() != central_signature || !central.skip(4)) return std::nullopt;
    const auto entry = read_shared_fields(central);
    const auto comment_length = central.u16();
    if (!entry || !comment_length || !central.skip(8)) return std::nullopt;
    const auto offset32 = central.u32();
    const auto name = central.bytes(entry->name_length);
    const auto extra = central.bytes(entry->extra_length);
    if (!offset32 || !name || !extra || !central.skip(*comment_length)) return std::nullopt;
    if (!std::equal(name->begin(), name->end(), names[i].begin(), names[i].end())) return std::nullopt;
    header_fields listed = entry->header;
    std::uint64_t offset = *offset32;
    if ((listed.compressed == escaped32 || offset == escaped32 || listed.uncompressed == escaped32) &&
        !apply_zip64_extra(*extra, listed.uncompressed, listed.compressed, offset))
      return std::nullopt;
    const std::uint64_t compressed = listed.compressed;
    byte_reader local = reader_at(bytes, offset);
    if (local.u32() != local_signature || !local.skip(2)) return std::nullopt;
    const auto local_header = read_shared_fields(local);
    if (!local_header) return std::nullopt;
    const auto local_name_bytes = local.bytes(local_header->name_length);
    const auto local_extra_bytes = local_name_bytes ? local.bytes(local_header->extra_length) : std::nullopt;
    if (!local_extra_bytes) return std::nullopt;
    header_fields repeated = local_header->header;
    const char* disagreement = nullptr;
    std::uint64_t no_offset = 0;
    if ((repeated.compressed == escaped32 || repeated.uncompressed == escaped32) &&
        !apply_zip64_extra(*local_extra_bytes, repeated.uncompressed, repeated.compressed, no_offset, true))
      disagreement = "the sizes";
    if (!std::ranges::equal(*local_name_bytes, *name)) disagreement = "the name";
    if (disagreement == nullptr) disagreement = local_disagreement(listed, repeated);
    const std::uint64_t data = offset + local_header_size + local_header->name_length + local_header->extra_length;
    if (compressed > bytes.size() || data > bytes.size() - compressed) return std::nullopt;
    spans.push_back({offset, data + compressed, i, disagreement});
  }
  // The directory and what follows it hold no member data.
  spans.push_back({found.offset, bytes.size(), directory_index, nullptr});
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
  for (const member_span& member : *spans)
    if (member.index != directory_index && member.disagreement != nullptr)
      return "member " + quoted(names[member.index]) + ": its local header and the central directory disagree on " +
             member.disagreement;
  std::sort(spans->begin(), spans->end(), [](const member_span& a, const member_span& b) { return a.begin < b.begin; });
  for (std::size_t i = 1; i < spans->size(); ++i) {
    const member_span& before = (*spans)[i - 1];
    const member_span& after = (*spans)[i];
    if (before.end <= after.begin) continue;
    if (before.index == directory_index || after.index == directory_index) {
      const member_span& member = before.index == directory_index ? after : before;
      return "member " + quoted(names[member.index]) + " and the central directory overlap";
    }
    return "members " + quoted(names[before.index]) + " and " + quoted(names[after.index]) + " overlap";
  }
  return std::nullopt;
}
