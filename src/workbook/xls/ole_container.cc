// The compound-file reader of ole_container.h. Field offsets and the
// sector numbering are those of the published compound-file format; each
// number read from the file is a claim, checked before anything is sized
// or read by it: sector numbers against the sectors the file has, counts
// against its size, chains for sectors visited twice. Every allocation is
// therefore bounded by the file's own size.
#include "workbook/xls/ole_container.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>

#include "workbook/byte_reader.h"
#include "workbook/xls/utf16_writer.h"

namespace {

constexpr std::array<std::uint8_t, 8> signature{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::size_t header_size = 512;
constexpr std::size_t header_fat_entries = 109;
constexpr std::uint32_t last_regular_sector = 0xFFFFFFFA;  // above it, markers
constexpr std::uint32_t free_sector = 0xFFFFFFFF;
constexpr std::uint32_t end_of_chain = 0xFFFFFFFE;
constexpr std::uint32_t no_entry = 0xFFFFFFFF;
constexpr unsigned entry_shift = 7;          // directory entries of 128 bytes
constexpr unsigned mini_shift = 6;           // mini sectors of 64 bytes
constexpr std::uint32_t mini_cutoff = 4096;  // smaller streams live in the mini stream
constexpr std::uint8_t storage_type = 1, stream_type = 2, root_type = 5;
// A workbook's root holds a handful of entries, an encrypted package's a
// few more. The tree is walked with a stack of its own, so its depth,
// which cannot pass the number of entries reached, never nests a call.
constexpr std::size_t max_root_entries = 4096;

using u32_table = std::vector<std::uint32_t>;

// A refusal's message, joined from its parts by this one function rather
// than by a chain of string additions at each of the refusals.
std::unexpected<workbook_error> corrupt(std::initializer_list<std::string_view> parts) {
  std::string detail;
  for (const std::string_view part : parts) detail += part;
  return std::unexpected(workbook_error{workbook_error::kind::corrupt, std::move(detail)});
}

std::string number(std::uint64_t value) { return std::to_string(value); }

// "1 sector", "2 sectors".
std::string counted(std::uint64_t value, std::string_view unit) {
  std::string out = number(value);
  out += ' ';
  out += unit;
  if (value != 1) out += 's';
  return out;
}

std::uint64_t sectors_for(std::uint64_t bytes, unsigned shift) {
  return (bytes + (std::uint64_t{1} << shift) - 1) >> shift;
}

// A name from the file, fit for an ASCII message.
std::string printable(std::string_view text) {
  std::string out(text);
  std::ranges::replace_if(
      out, [](char c) { return c < 0x20 || c > 0x7E; }, '?');
  return out;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_name(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

struct header_fields {
  std::uint16_t byte_order;
  std::uint16_t sector_shift;
  std::uint16_t mini_sector_shift;
  std::uint32_t fat_sectors;
  std::uint32_t directory_start;
  std::uint32_t mini_cutoff;
  std::uint32_t mini_fat_start;
  std::uint32_t mini_fat_sectors;
  std::uint32_t difat_start;
  std::uint32_t difat_sectors;
  std::array<std::uint32_t, header_fat_entries> fat_sector_ids;
};

std::expected<header_fields, workbook_error> read_header(std::span<const std::uint8_t> file) {
  const auto start = file.first(std::min(file.size(), signature.size()));
  if (!std::ranges::equal(start, std::span(signature).first(start.size())))
    return std::unexpected(workbook_error{workbook_error::kind::not_a_workbook, "not an OLE2 compound file"});
  if (file.size() < header_size)
    return corrupt({"the compound file ends inside its header, after ", number(file.size()), " of ",
                    number(header_size), " bytes"});
  // Every field lies within the 512 bytes just checked.
  byte_reader reader(file);
  header_fields h{};
  reader.skip(8 + 16 + 2 + 2);  // signature, class id, minor and major version
  h.byte_order = *reader.u16();
  h.sector_shift = *reader.u16();
  h.mini_sector_shift = *reader.u16();
  reader.skip(6 + 4);  // reserved; the directory's sector count, which only version 4 keeps
  h.fat_sectors = *reader.u32();
  h.directory_start = *reader.u32();
  reader.skip(4);  // transaction signature
  h.mini_cutoff = *reader.u32();
  h.mini_fat_start = *reader.u32();
  h.mini_fat_sectors = *reader.u32();
  h.difat_start = *reader.u32();
  h.difat_sectors = *reader.u32();
  for (auto& id : h.fat_sector_ids) id = *reader.u32();

  if (h.byte_order != 0xFFFE)
    return corrupt({"the compound file's header gives byte order ", number(h.byte_order), ", not 65534"});
  if (h.sector_shift != 9 && h.sector_shift != 12)
    return corrupt({"the compound file's header gives sectors of 2^", number(h.sector_shift),
                    " bytes; only 512 and 4096 are valid"});
  if (h.mini_sector_shift != mini_shift)
    return corrupt({"the compound file's header gives mini sectors of 2^", number(h.mini_sector_shift),
                    " bytes, not 64"});
  if (h.mini_cutoff != mini_cutoff)
    return corrupt({"the compound file's header gives a mini stream cutoff of ", number(h.mini_cutoff),
                    " bytes, not 4096"});
  return h;
}

// `count` bytes from `within` sector `sector`; nullopt past the end of the file.
std::optional<std::span<const std::uint8_t>> sector_bytes(std::span<const std::uint8_t> file, unsigned shift,
                                                          std::uint32_t sector, std::size_t within,
                                                          std::size_t count) {
  byte_reader reader(file);
  const std::uint64_t at = ((std::uint64_t{sector} + 1) << shift) + within;
  if (at > file.size() || !reader.skip(static_cast<std::size_t>(at))) return std::nullopt;
  return reader.bytes(count);
}

// Appends the 32-bit numbers of a whole sector (of the FAT, the DIFAT or
// the mini FAT); false when the sector is not all in the file.
bool append_sector_numbers(std::span<const std::uint8_t> file, unsigned shift, std::uint32_t sector,
                           u32_table& out) {
  const auto bytes = sector_bytes(file, shift, sector, 0, std::size_t{1} << shift);
  if (!bytes) return false;
  byte_reader reader(*bytes);
  while (auto value = reader.u32()) out.push_back(*value);
  return true;
}

// Names what a chain runs through in messages: its unit ("sector"), the
// table that links the units ("FAT") and where they lie ("the file").
struct chain_terms {
  const char* unit;
  const char* table;
  const char* place;
};
constexpr chain_terms regular_terms{"sector", "FAT", "the file"};
constexpr chain_terms mini_terms{"mini sector", "mini FAT", "the mini stream"};

// The chain through `table` from `start` to its end-of-chain mark. Each
// step must name one of the `count` units there are and one the table
// describes, and none twice, so a chain is never longer than either.
// `what` names the chain in messages.
std::expected<u32_table, workbook_error> follow_chain(const u32_table& table, std::uint32_t start,
                                                      std::uint64_t count, const std::string& what,
                                                      const chain_terms& terms = regular_terms) {
  const std::uint64_t limit = std::min<std::uint64_t>(count, table.size());
  std::vector<bool> seen(static_cast<std::size_t>(limit));
  u32_table chain;
  const std::string_view unit = terms.unit;
  for (std::uint32_t sector = start; sector != end_of_chain; sector = table[sector]) {
    if (sector == free_sector)
      return corrupt({what, "'s chain runs into a free ", unit, " after ", counted(chain.size(), unit)});
    if (sector > last_regular_sector)
      return corrupt(
          {what, "'s chain runs into the marker ", number(sector), " after ", counted(chain.size(), unit)});
    if (sector >= count)
      return corrupt({what, "'s chain names ", unit, " ", number(sector), ", past the ", counted(count, unit),
                      " of ", terms.place});
    if (sector >= limit)
      return corrupt({what, "'s chain names ", unit, " ", number(sector), ", past the ", number(limit),
                      " the ", terms.table, " describes"});
    if (seen[sector]) return corrupt({what, "'s chain visits ", unit, " ", number(sector), " twice"});
    seen[sector] = true;
    chain.push_back(sector);
  }
  return chain;
}

struct directory_entry {
  std::string name;
  std::uint8_t type;
  std::uint32_t left, right, child, start;
  std::uint64_t size;
};

// The directory: its sectors, and entries read from them on demand.
class directory {
 public:
  directory(std::span<const std::uint8_t> file, unsigned shift, u32_table sectors)
      : file_(file), shift_(shift), sectors_(std::move(sectors)) {}

  std::uint64_t entry_count() const { return std::uint64_t{sectors_.size()} << (shift_ - entry_shift); }

  std::expected<directory_entry, workbook_error> entry(std::uint32_t index) const {
    if (index >= entry_count())
      return corrupt({"the directory names entry ", number(index), "; it holds ", number(entry_count())});
    const unsigned per_sector_shift = shift_ - entry_shift;
    const std::uint32_t sector = sectors_[index >> per_sector_shift];
    const std::size_t within = std::size_t{index & ((1u << per_sector_shift) - 1)} << entry_shift;
    const auto bytes = sector_bytes(file_, shift_, sector, within, std::size_t{1} << entry_shift);
    if (!bytes) return corrupt({"directory entry ", number(index), " lies past the end of the file"});
    byte_reader reader(*bytes);
    const auto name = *reader.bytes(64);
    const std::uint16_t name_length = *reader.u16();  // in bytes, with the closing zero
    directory_entry out;
    out.type = *reader.u8();
    reader.skip(1);  // the red-black colour, which only a writer needs
    out.left = *reader.u32();
    out.right = *reader.u32();
    out.child = *reader.u32();
    reader.skip(16 + 4 + 8 + 8);  // class id, state bits, creation and change times
    out.start = *reader.u32();
    const std::uint32_t size_low = *reader.u32();
    const std::uint32_t size_high = *reader.u32();
    // Version 3 files keep 32-bit sizes; writers leave the high half undefined.
    out.size = shift_ == 9 ? size_low : (std::uint64_t{size_high} << 32 | size_low);
    std::size_t units = std::min<std::size_t>(name_length, 64) / 2;
    for (std::size_t i = 0; i < units; ++i)
      if (name[2 * i] == 0 && name[2 * i + 1] == 0) units = i;
    utf16_writer(out.name).add_16bit(name.first(2 * units));
    return out;
  }

 private:
  std::span<const std::uint8_t> file_;
  unsigned shift_;
  u32_table sectors_;
};

}  // namespace

// The steps of compound_file::open, one function each.
class compound_file_reader {
 public:
  explicit compound_file_reader(std::span<const std::uint8_t> file) { out_.file_ = file; }

  std::expected<compound_file, workbook_error> read() {
    auto header = read_header(out_.file_);
    if (!header) return std::unexpected(header.error());
    out_.shift_ = header->sector_shift;
    const std::uint64_t sector_size = std::uint64_t{1} << out_.shift_;
    const std::uint64_t size = out_.file_.size();
    // The header takes the whole first sector; a short last sector counts.
    out_.sector_count_ = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(size > sector_size ? sectors_for(size - sector_size, out_.shift_) : 0,
                                std::uint64_t{last_regular_sector} + 1));
    for (const auto& [count, what] :
         {std::pair{header->fat_sectors, "FAT"}, std::pair{header->difat_sectors, "DIFAT"},
          std::pair{header->mini_fat_sectors, "mini FAT"}})
      if (count > out_.sector_count_)
        return corrupt({"the compound file's header declares ", counted(count, std::string(what) + " sector"),
                        "; the file holds ", counted(out_.sector_count_, "sector")});
    if (auto fat = read_fat(*header); !fat) return std::unexpected(fat.error());
    if (auto entries = read_root(*header); !entries) return std::unexpected(entries.error());
    return std::move(out_);
  }

 private:
  // The FAT sectors' numbers: the header's first 109, then the DIFAT
  // chain's, each of its sectors ending with the number of the next.
  std::expected<u32_table, workbook_error> fat_sector_ids(const header_fields& header) {
    const std::size_t wanted = header.fat_sectors;
    u32_table ids(header.fat_sector_ids.begin(),
                  header.fat_sector_ids.begin() + std::min(wanted, header_fat_entries));
    std::vector<bool> seen(out_.sector_count_);
    for (std::uint32_t sector = header.difat_start; ids.size() < wanted;) {
      if (sector > last_regular_sector)
        return corrupt({"the DIFAT ends after listing ", number(ids.size()), " of the ", number(wanted),
                        " FAT sectors"});
      if (sector >= out_.sector_count_)
        return corrupt({"the DIFAT's chain names sector ", number(sector), ", past the ",
                        counted(out_.sector_count_, "sector"), " of the file"});
      if (seen[sector]) return corrupt({"the DIFAT's chain visits sector ", number(sector), " twice"});
      seen[sector] = true;
      u32_table numbers;
      if (!append_sector_numbers(out_.file_, out_.shift_, sector, numbers))
        return corrupt({"DIFAT sector ", number(sector), " runs past the end of the file"});
      sector = numbers.back();
      numbers.pop_back();
      ids.insert(
          ids.end(), numbers.begin(),
          numbers.begin() + static_cast<std::ptrdiff_t>(std::min(numbers.size(), wanted - ids.size())));
    }
    return ids;
  }

  std::expected<void, workbook_error> read_fat(const header_fields& header) {
    auto ids = fat_sector_ids(header);
    if (!ids) return std::unexpected(ids.error());
    std::vector<bool> seen(out_.sector_count_);
    out_.fat_.reserve(ids->size() << (out_.shift_ - 2));
    for (std::size_t i = 0; i < ids->size(); ++i) {
      const std::uint32_t sector = (*ids)[i];
      if (sector >= out_.sector_count_)
        return corrupt({"FAT sector ", number(i), " is said to be sector ", number(sector), ", past the ",
                        counted(out_.sector_count_, "sector"), " of the file"});
      if (seen[sector]) return corrupt({"sector ", number(sector), " is listed twice as a FAT sector"});
      seen[sector] = true;
      if (!append_sector_numbers(out_.file_, out_.shift_, sector, out_.fat_))
        return corrupt({"FAT sector ", number(i), " runs past the end of the file"});
    }
    return {};
  }

  std::expected<void, workbook_error> read_root(const header_fields& header) {
    if (header.directory_start == end_of_chain) return corrupt({"the compound file has no directory"});
    auto sectors = follow_chain(out_.fat_, header.directory_start, out_.sector_count_, "the directory");
    if (!sectors) return std::unexpected(sectors.error());
    const directory entries(out_.file_, out_.shift_, std::move(*sectors));
    auto root = entries.entry(0);
    if (!root) return std::unexpected(root.error());
    if (root->type != root_type)
      return corrupt(
          {"the compound file's first directory entry is of type ", number(root->type), ", not the root"});
    if (root->left != no_entry || root->right != no_entry)
      return corrupt({"the compound file's root entry has siblings, which a root never has"});
    if (auto walked = walk_root(entries, root->child); !walked) return walked;
    out_.mini_ = read_mini_stream(header, *root);
    return {};
  }

  // The root storage's tree of entries, in order: left subtree, entry,
  // right subtree. Children of the storages in it are not read.
  std::expected<void, workbook_error> walk_root(const directory& entries, std::uint32_t first) {
    std::vector<bool> reached(
        static_cast<std::size_t>(std::min<std::uint64_t>(entries.entry_count(), no_entry)));
    reached[0] = true;  // the root itself
    std::vector<directory_entry> pending;
    for (std::uint32_t next = first; next != no_entry || !pending.empty();) {
      for (; next != no_entry;) {
        auto entry = entries.entry(next);
        if (!entry) return std::unexpected(entry.error());
        if (reached[next]) return corrupt({"directory entry ", number(next), " is reached twice"});
        reached[next] = true;
        if (entry->type != stream_type && entry->type != storage_type)
          return corrupt({"directory entry ", number(next), " of the root storage is of type ",
                          number(entry->type), ", neither a stream nor a storage"});
        if (out_.entries_.size() + pending.size() >= max_root_entries)
          return corrupt({"the root storage holds more than ", number(max_root_entries), " entries"});
        next = entry->left;
        pending.push_back(std::move(*entry));
      }
      directory_entry entry = std::move(pending.back());
      pending.pop_back();
      next = entry.right;
      out_.entries_.push_back({std::move(entry.name), entry.type == stream_type, entry.size});
      out_.starts_.push_back(entry.start);
    }
    return no_twins();
  }

  // Names are unique within a storage; a second "Workbook" would leave it
  // open which one is the workbook.
  std::expected<void, workbook_error> no_twins() const {
    std::vector<std::string> names;
    for (const auto& entry : out_.entries_) {
      names.push_back(entry.name);
      std::ranges::transform(names.back(), names.back().begin(), ascii_lower);
    }
    std::ranges::sort(names);
    if (const auto twin = std::ranges::adjacent_find(names); twin != names.end())
      return corrupt({"the root storage holds two entries named \"", printable(*twin), "\""});
    return {};
  }

  // The mini stream is the root entry's chain of regular sectors; the mini
  // FAT, the chain from the header, links its 64-byte sectors.
  std::expected<compound_file::mini_stream, workbook_error> read_mini_stream(const header_fields& header,
                                                                             const directory_entry& root) {
    compound_file::mini_stream mini;
    mini.size = root.size;
    if (mini.size > out_.file_.size())
      return corrupt({"the mini stream declares ", number(mini.size), " bytes, more than the file holds"});
    if (mini.size > 0) {
      auto sectors = follow_chain(out_.fat_, root.start, out_.sector_count_, "the mini stream");
      if (!sectors) return std::unexpected(sectors.error());
      if (sectors->size() != sectors_for(mini.size, out_.shift_))
        return corrupt({"the mini stream's sectors do not match its size"});
      mini.sectors = std::move(*sectors);
    }
    if (header.mini_fat_start != end_of_chain) {
      auto sectors = follow_chain(out_.fat_, header.mini_fat_start, out_.sector_count_, "the mini FAT");
      if (!sectors) return std::unexpected(sectors.error());
      for (const std::uint32_t sector : *sectors)
        if (!append_sector_numbers(out_.file_, out_.shift_, sector, mini.fat))
          return corrupt({"a sector of the mini FAT runs past the end of the file"});
    }
    return mini;
  }

  compound_file out_;
};

std::expected<compound_file, workbook_error> compound_file::open(std::span<const std::uint8_t> file) {
  return compound_file_reader(file).read();
}

const compound_entry* compound_file::find(std::string_view name) const {
  const auto found =
      std::ranges::find_if(entries_, [&](const compound_entry& e) { return same_name(e.name, name); });
  return found == entries_.end() ? nullptr : &*found;
}

std::expected<std::vector<std::uint8_t>, workbook_error> compound_file::read_stream(
    std::string_view name) const {
  const compound_entry* entry = find(name);
  if (entry == nullptr)
    return std::unexpected(workbook_error{workbook_error::kind::not_a_workbook,
                                          "the compound file holds no stream \"" + printable(name) + "\""});
  return read_stream(*entry, "the stream \"" + printable(entry->name) + "\"");
}

std::expected<std::vector<std::uint8_t>, workbook_error> compound_file::read_stream(
    const compound_entry& entry, const std::string& label) const {
  if (!entry.is_stream) return corrupt({label, " is a storage, not a stream"});
  if (entry.size > file_.size())
    return corrupt({label, " declares ", number(entry.size), " bytes, more than the file holds"});
  const std::uint32_t start = starts_[static_cast<std::size_t>(&entry - entries_.data())];
  const std::size_t size = static_cast<std::size_t>(entry.size);
  std::vector<std::uint8_t> bytes;
  if (size == 0) return bytes;
  bytes.reserve(size);
  const bool small = size < mini_cutoff;
  if (small && !mini_) return std::unexpected(mini_.error());
  const unsigned unit_shift = small ? mini_shift : shift_;
  auto chain = small
                   ? follow_chain(mini_->fat, start, sectors_for(mini_->size, mini_shift), label, mini_terms)
                   : follow_chain(fat_, start, sector_count_, label);
  if (!chain) return std::unexpected(chain.error());
  if (chain->size() != sectors_for(size, unit_shift))
    return corrupt({label, "'s sectors do not match its size"});
  const std::size_t unit = std::size_t{1} << unit_shift;
  for (const std::uint32_t id : *chain) {
    const std::size_t count = std::min(unit, size - bytes.size());
    std::uint32_t sector = id;
    std::size_t within = 0;
    if (small) {
      // A mini sector lies inside one regular sector of the mini stream.
      const std::uint64_t at = std::uint64_t{id} << mini_shift;
      sector = mini_->sectors[static_cast<std::size_t>(at >> shift_)];
      within = static_cast<std::size_t>(at & ((std::uint64_t{1} << shift_) - 1));
    }
    const auto part = sector_bytes(file_, shift_, sector, within, count);
    if (!part)
      return corrupt({label, " ends after ", number(bytes.size()), " of its ", number(size), " bytes"});
    bytes.insert(bytes.end(), part->begin(), part->end());
  }
  return bytes;
}

std::expected<std::vector<std::uint8_t>, workbook_error> read_workbook_stream(
    std::span<const std::uint8_t> file) {
  auto compound = compound_file::open(file);
  if (!compound) return std::unexpected(compound.error());
  const compound_entry* entry = compound->find("Workbook");
  if (entry == nullptr) entry = compound->find("Book");
  if (entry == nullptr)
    return std::unexpected(
        workbook_error{workbook_error::kind::not_a_workbook, "the compound file holds no workbook stream"});
  return compound->read_stream(*entry, "the workbook stream");
}
