// Builds the in-memory records and compound files of test_files.h.
// The container is laid out as common writers lay it out: FAT sectors
// first, then the directory, the mini FAT, the mini stream and the large
// streams, each in consecutive sectors.
#include "workbook/xls/test_files.h"

#include <algorithm>
#include <bit>
#include <fstream>
#include <iterator>
#include <memory>

#include "workbook/xls/biff_records.h"

namespace xls_test {

namespace {

// Builds spreadsheet test data from the smallest unit up. Little-endian fields become records,
// records become a workbook stream whose sheet offsets are worked out before the sheets are laid
// down, and streams become a compound file. The compound file is computed in two passes: sector
// counts first, because the FAT must know its own size, then contents, with the directory and the
// FAT filled in last, when the start sectors are known. The last functions read fixtures from the
// source tree.
bytes bof(std::uint16_t kind) {
  return record(biff::bof, fields().u16(0x0600).u16(kind).u16(0x0DBB).u16(1996).u32(0).u32(6));
}

void append(bytes& out, std::span<const std::uint8_t> part) {
  out.insert(out.end(), part.begin(), part.end());
}

}  // namespace

fields& fields::u8(std::uint8_t value) {
  bytes_.push_back(value);
  return *this;
}

// Low byte first; u32 and f64 are built on this, so byte order is decided here alone.
fields& fields::u16(std::uint16_t value) { return u8(value & 0xFF).u8(value >> 8); }

fields& fields::u32(std::uint32_t value) {
  return u16(static_cast<std::uint16_t>(value)).u16(static_cast<std::uint16_t>(value >> 16));
}

fields& fields::f64(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  return u32(static_cast<std::uint32_t>(bits)).u32(static_cast<std::uint32_t>(bits >> 32));
}

fields& fields::raw(const bytes& data) {
  append(bytes_, data);
  return *this;
}

fields& fields::latin1_string(std::string_view text) {
  u16(static_cast<std::uint16_t>(text.size())).u8(0);
  for (char c : text) u8(static_cast<std::uint8_t>(c));
  return *this;
}

// The length is cast to 16 bits and nothing is split into CONTINUE records, so `data` must stay
// below 65536 bytes.
bytes record(std::uint16_t type, const bytes& data) {
  bytes out = fields().u16(type).u16(static_cast<std::uint16_t>(data.size()));
  append(out, data);
  return out;
}

bytes cell(std::uint16_t row, std::uint16_t column) {
  return fields().u16(row).u16(column).u16(15);
}

bytes biff8_stream(const std::vector<sheet_part>& sheets, const bytes& globals,
                   const bytes& shared_strings) {
  bytes head = bof(0x0005);
  append(head, globals);
  // Each BOUNDSHEET holds the absolute offset of its sheet's BOF, so the size of the globals must
  // be known before they are complete. The 4 is the closing EOF record, a bare header; per sheet
  // come a 4-byte header, 8 fixed bytes and the name. One sheet "A" with no extras gives 20 + 4 +
  // 13 = 37, where its BOF lands.
  std::size_t offset = head.size() + shared_strings.size() + 4;
  for (const auto& sheet : sheets) offset += 4 + 8 + sheet.name.size();
  bytes bodies;
  for (const auto& sheet : sheets) {
    bytes name = fields().u8(static_cast<std::uint8_t>(sheet.name.size())).u8(0);
    name.insert(name.end(), sheet.name.begin(), sheet.name.end());
    // Written before this sheet's body is appended, so `bodies.size()` is still the distance from
    // the first sheet to this one.
    append(head, record(biff::boundsheet,
                        fields().u32(static_cast<std::uint32_t>(offset + bodies.size())).u8(0).u8(0).raw(name)));
    append(bodies, bof(0x0010));
    append(bodies, sheet.records);
    append(bodies, record(biff::eof, {}));
  }
  append(head, shared_strings);
  append(head, record(biff::eof, {}));
  append(head, bodies);
  return head;
}

bytes compound_file(const bytes& stream, const char* name) { return compound_file({{name, stream}}); }

namespace {

constexpr std::uint32_t end_of_chain = 0xFFFFFFFE, no_entry = 0xFFFFFFFF;

// The sectors' contents and the FAT, grown together.
struct sector_writer {
  // Sector size in bytes. Between calls `body` holds exactly `fat.size()` sectors, so `fat.size()`
  // is also the number of the next free sector.
  std::size_t size;
  bytes body;
  std::vector<std::uint32_t> fat;

  // Appends `data` in new sectors linked in the FAT; their first, or the
  // end-of-chain mark for no data.
  std::uint32_t add(const bytes& data) {
    if (data.empty()) return end_of_chain;
    const auto first = static_cast<std::uint32_t>(fat.size());
    // Rounded up: 1100 bytes in 512-byte sectors take 3. Starting at sector 3, the FAT gets 4, 5
    // and the end mark, and `body` is padded with zeros to the sector edge.
    const std::size_t count = (data.size() + size - 1) / size;
    for (std::size_t i = 0; i < count; ++i)
      fat.push_back(i + 1 == count ? end_of_chain : static_cast<std::uint32_t>(fat.size() + 1));
    append(body, data);
    body.resize(fat.size() * size);
    return first;
  }
};

// The field is 32 UTF-16 units wide whatever the name's length; cutting at 31 leaves room for the
// terminating zero. The length that follows is in bytes and counts the terminator: "Workbook"
// gives 18.
fields& name_field(fields& out, const std::string& name) {
  std::size_t units = 0;
  for (char c : name.substr(0, 31)) out.u16(static_cast<unsigned char>(c)), ++units;
  for (std::size_t i = units; i < 32; ++i) out.u16(0);
  return out.u16(static_cast<std::uint16_t>(2 * units + 2));
}

// Siblings as a balanced tree of the directory entries [first, end); its
// top entry. Each entry's left and right sibling go to `links`.
std::uint32_t balanced(std::uint32_t first, std::uint32_t end,
                       std::vector<std::pair<std::uint32_t, std::uint32_t>>& links) {
  if (first >= end) return no_entry;
  // Entries 1 to 3 give 2 on top with 1 and 3 beside it. Order follows the index alone, names are
  // not compared. `links` must already reach up to `end`, since it is indexed and not grown.
  const std::uint32_t middle = first + (end - first) / 2;
  links[middle] = {balanced(first, middle, links), balanced(middle + 1, end, links)};
  return middle;
}

}  // namespace

bytes compound_file(const std::vector<std::pair<std::string, bytes>>& streams, unsigned sector_shift) {
  const std::size_t sector = std::size_t{1} << sector_shift;
  bytes mini_stream, mini_fat_bytes;
  std::vector<std::uint32_t> mini_fat, starts;
  sector_writer large{sector, {}, {}};
  for (const auto& [name, data] : streams) {
    // Large and empty streams get a placeholder so that `starts` stays parallel to `streams`.
    // Large ones are given their real sector further down; empty ones keep the end mark.
    if (data.size() >= 4096 || data.empty()) {
      starts.push_back(end_of_chain);
      continue;
    }
    starts.push_back(static_cast<std::uint32_t>(mini_fat.size()));
    // Mini sectors are 64 bytes: a 100-byte stream takes two and is padded to 128.
    const std::size_t count = (data.size() + 63) / 64;
    for (std::size_t i = 0; i < count; ++i)
      mini_fat.push_back(i + 1 == count ? end_of_chain : static_cast<std::uint32_t>(mini_fat.size() + 1));
    append(mini_stream, data);
    mini_stream.resize(mini_fat.size() * 64);
  }
  for (std::uint32_t id : mini_fat) append(mini_fat_bytes, bytes(fields().u32(id)));
  // One more than the streams, for the root entry.
  const std::size_t entries = streams.size() + 1;
  const std::size_t directory_sectors = (entries * 128 + sector - 1) / sector;
  const std::size_t mini_fat_sectors = (mini_fat_bytes.size() + sector - 1) / sector;
  std::size_t large_sectors = (mini_stream.size() + sector - 1) / sector;
  for (const auto& [name, data] : streams)
    if (data.size() >= 4096) large_sectors += (data.size() + sector - 1) / sector;
  // The FAT describes itself too.
  const std::size_t used = directory_sectors + mini_fat_sectors + large_sectors;
  // The smallest count whose entries cover the FAT's own sectors as well. With 512-byte sectors
  // one holds 128 entries: 127 other sectors fit with one FAT sector, 128 need two.
  std::size_t fat_sectors = 1;
  while (fat_sectors * (sector / 4) < fat_sectors + used) ++fat_sectors;

  // The FAT must take sectors 0 upwards before anything is added, because the header lists its
  // sectors by these numbers and the table is later written at the start of the body.
  for (std::size_t i = 0; i < fat_sectors; ++i) large.fat.push_back(0xFFFFFFFD);
  large.body.resize(fat_sectors * sector);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> links(entries);
  const std::uint32_t top = balanced(1, static_cast<std::uint32_t>(entries), links);
  const std::size_t directory_at = large.body.size();
  // Reserves zeroed sectors only: the entries need start sectors that the calls below have yet to
  // hand out.
  const std::uint32_t directory_start = large.add(bytes(directory_sectors * sector));
  const std::uint32_t mini_fat_start = large.add(mini_fat_bytes);
  const std::uint32_t mini_stream_start = large.add(mini_stream);
  for (std::size_t i = 0; i < streams.size(); ++i)
    if (streams[i].second.size() >= 4096) starts[i] = large.add(streams[i].second);

  // Makes one 128-byte directory entry: 80 bytes up to the child, 36 zeros, then start and 64-bit
  // size.
  auto entry = [&](const std::string& name, std::uint8_t type, std::uint32_t left, std::uint32_t right,
                   std::uint32_t child, std::uint32_t start, std::uint64_t size) {
    fields out;
    name_field(out, name).u8(type).u8(1).u32(left).u32(right).u32(child);
    for (int i = 0; i < 36; ++i) out.u8(0);
    return bytes(
        out.u32(start).u32(static_cast<std::uint32_t>(size)).u32(static_cast<std::uint32_t>(size >> 32)));
  };
  // The root's start and size describe the mini stream, and its child is the top of the sibling
  // tree.
  bytes directory = entry("Root Entry", 5, no_entry, no_entry, top,
                          mini_stream.empty() ? end_of_chain : mini_stream_start, mini_stream.size());
  // Entry 0 is the root, so stream i is entry i + 1 and finds its siblings there.
  for (std::size_t i = 0; i < streams.size(); ++i)
    append(directory, entry(streams[i].first, 2, links[i + 1].first, links[i + 1].second, no_entry, starts[i],
                            streams[i].second.size()));
  std::copy(directory.begin(), directory.end(),
            large.body.begin() + static_cast<std::ptrdiff_t>(directory_at));
  // Fills the unused tail of the table. This has to follow the last `add`, which takes the next
  // sector number from the FAT's size.
  large.fat.resize(fat_sectors * (sector / 4), 0xFFFFFFFF);
  for (std::size_t i = 0; i < large.fat.size(); ++i) {
    const bytes id = fields().u32(large.fat[i]);
    std::copy(id.begin(), id.end(), large.body.begin() + static_cast<std::ptrdiff_t>(4 * i));
  }

  fields header;
  header.raw({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1});
  for (int i = 0; i < 16; ++i) header.u8(0);
  header.u16(0x3E)
      .u16(sector_shift == 9 ? 3 : 4)
      .u16(0xFFFE)
      .u16(static_cast<std::uint16_t>(sector_shift))
      .u16(6);
  for (int i = 0; i < 6; ++i) header.u8(0);
  // The directory's sector count is given for 4096-byte sectors and left 0 for 512-byte ones.
  header.u32(sector_shift == 9 ? 0 : static_cast<std::uint32_t>(directory_sectors))
      .u32(static_cast<std::uint32_t>(fat_sectors))
      .u32(directory_start)
      .u32(0)
      .u32(4096)
      .u32(mini_fat_bytes.empty() ? end_of_chain : mini_fat_start)
      .u32(static_cast<std::uint32_t>(mini_fat_sectors))
      .u32(end_of_chain)
      .u32(0);
  // The header has room for 109 FAT sector numbers and no further list is written, so
  // `fat_sectors` must not exceed that: 13952 sectors in all at 512 bytes each.
  for (std::size_t i = 0; i < 109; ++i)
    header.u32(i < fat_sectors ? static_cast<std::uint32_t>(i) : 0xFFFFFFFF);
  bytes file = header;
  // The header is 512 bytes; padding it to a whole sector puts sector n at byte (n + 1) * `sector`
  // for both sizes.
  file.resize(sector);
  append(file, large.body);
  return file;
}

std::string source_path(const std::string& relative) { return std::string(O2T_SOURCE_DIR) + "/" + relative; }

std::string fixture_path(const std::string& name) { return source_path("tests/fixtures/xls/" + name); }

bytes fixture(const std::string& name) { return source_bytes("tests/fixtures/xls/" + name); }

bytes source_bytes(const std::string& relative) {
  // A stream that fails to open yields no characters, so a missing file looks the same as an empty
  // one.
  std::ifstream file(source_path(relative), std::ios::binary);
  return bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace xls_test
