// The compound-file reader on files made in memory (xls_test_files.h),
// whole and with one field of the header, the FAT, the mini FAT or the
// directory made to lie; and every cut and flipped byte of small files of
// both sector sizes.
#include "workbook/xls/ole_container.h"

#include <gtest/gtest.h>

#include <functional>

#include "workbook/xls/test_files.h"

namespace {

using xls_test::bytes;

// The sizes are chosen around the cutoff of 4096 bytes, below which a stream lives in 64-byte mini
// sectors. The order counts too: after the root at 0 it gives Workbook directory entry 1, Tiny 2,
// the summary 3 and Empty 4, the indexes the tests below damage.
const std::vector<std::pair<std::string, bytes>>& streams() {
  static const std::vector<std::pair<std::string, bytes>> made = [] {
    std::vector<std::pair<std::string, bytes>> out{
        {"Workbook", {}}, {"Tiny", {}}, {"\x05SummaryInformation", {}}, {"Empty", {}}};
    // 5000 bytes pass the cutoff and take ten 512-byte sectors, the last holding 5000 - 4608 = 392
    // bytes. The cast keeps the low eight bits of i * 7.
    for (std::size_t i = 0; i < 5000; ++i) out[0].second.push_back(static_cast<std::uint8_t>(i * 7));
    // 100 bytes take two mini sectors and the 300 below take five, which gives the 7 mini sectors
    // that one of the refusals quotes.
    for (std::size_t i = 0; i < 100; ++i) out[1].second.push_back(static_cast<std::uint8_t>(i));
    out[2].second.assign(300, 0x55);
    return out;
  }();
  return made;
}

// Low byte first and without a bounds check, so at + 3 must lie inside the file. The top byte is
// made unsigned before the shift, because from 0x80 on it would reach the sign bit of an int.
std::uint32_t get32(const bytes& file, std::size_t at) {
  return file[at] | file[at + 1] << 8 | file[at + 2] << 16 | static_cast<std::uint32_t>(file[at + 3]) << 24;
}

void put32(bytes& file, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void put16(bytes& file, std::size_t at, std::uint16_t value) {
  file[at] = static_cast<std::uint8_t>(value);
  file[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Field offsets of a version 3 file made by xls_test::compound_file, whose
// directory, FAT and mini FAT each take one sector.
std::size_t sector_at(std::uint32_t sector) { return (std::size_t{sector} + 1) * 512; }
// The directory's first sector is read from the header on each call, so offsets must be worked out
// before a case damages that field. Entries are 128 bytes, four to a sector: index 4 already falls
// in the next one, which is found this way only if directory sectors lie side by side.
std::size_t entry_at(const bytes& file, std::size_t index) {
  return sector_at(get32(file, 0x30)) + 128 * index;
}
// A FAT entry is four bytes and names the next sector of a chain. Only the first FAT sector listed
// in the header is looked at, which covers sectors 0 to 127.
std::size_t fat_at(const bytes& file, std::uint32_t sector) {
  return sector_at(get32(file, 0x4C)) + 4 * sector;
}
std::size_t mini_fat_at(const bytes& file, std::uint32_t mini_sector) {
  return sector_at(get32(file, 0x3C)) + 4 * mini_sector;
}
// The number at 0x74 counts ordinary sectors for Workbook but mini sectors for Tiny, so the one
// belongs with fat_at and the other with mini_fat_at.
std::uint32_t start_of(const bytes& file, std::size_t index) {
  return get32(file, entry_at(file, index) + 0x74);
}

TEST(compound_file, hands_out_every_stream_of_the_root_by_name) {
  for (unsigned shift : {9u, 12u}) {
    SCOPED_TRACE(shift);
    const bytes data = xls_test::compound_file(streams(), shift);
    const auto file = compound_file::open(data);
    ASSERT_TRUE(file) << file.error().detail;
    ASSERT_EQ(file->root_entries().size(), streams().size());
    for (const auto& [name, content] : streams()) {
      SCOPED_TRACE(name);
      const compound_entry* entry = file->find(name);
      ASSERT_NE(entry, nullptr);
      EXPECT_TRUE(entry->is_stream);
      EXPECT_EQ(entry->size, content.size());
      const auto read = file->read_stream(name);
      ASSERT_TRUE(read) << read.error().detail;
      EXPECT_TRUE(std::ranges::equal(*read, content));
    }
    // Equal pointers show that both spellings reach one entry; the loop above has already shown
    // that it is not null.
    EXPECT_EQ(file->find("WORKBOOK"), file->find("Workbook"));
    const auto missing = file->read_stream("EncryptionInfo");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().what, workbook_error::kind::not_a_workbook);
    EXPECT_EQ(missing.error().detail, "the compound file holds no stream \"EncryptionInfo\"");
    const auto workbook = read_workbook_stream(data);
    ASSERT_TRUE(workbook);
    EXPECT_TRUE(std::ranges::equal(*workbook, streams()[0].second));
  }
}

// Each case starts from the same good file of a header and 15 sectors, 8192 bytes, and must give
// one exact message. The cut of 300 bytes leaves 212 in the last sector, too few for the 392 that
// Workbook needs there, so nine whole sectors count: 9 * 512 = 4608.
TEST(compound_file, refuses_a_container_that_fails_a_check) {
  using kind = workbook_error::kind;
  const bytes good = xls_test::compound_file(streams());
  // Taken before any damage and captured by value in the cases. These count on Workbook's sectors
  // following one another: freeing the FAT entry of workbook + 2 breaks the chain at its third
  // sector, hence "after 3 sectors".
  const std::uint32_t workbook = start_of(good, 1), tiny = start_of(good, 2);
  const struct {
    const char* what;
    // Works in place and may resize the file. The case of a chain past the FAT adds 200 sectors,
    // so that sector 200 exists but lies beyond the 512 / 4 = 128 entries of the one FAT sector;
    // without them the check against the file's end would answer first.
    std::function<void(bytes&)> damage;
    const char* stream;  // read after the open; nullptr when the open must fail
    kind fault;
    std::string detail;
  } cases[] = {
      {"signature", [](bytes& f) { f[7] = 0; }, nullptr, kind::not_a_workbook, "not an OLE2 compound file"},
      {"header cut", [](bytes& f) { f.resize(300); }, nullptr, kind::corrupt,
       "the compound file ends inside its header, after 300 of 512 bytes"},
      {"byte order", [](bytes& f) { put16(f, 0x1C, 0xFEFF); }, nullptr, kind::corrupt,
       "the compound file's header gives byte order 65279, not 65534"},
      {"sector shift", [](bytes& f) { put16(f, 0x1E, 10); }, nullptr, kind::corrupt,
       "the compound file's header gives sectors of 2^10 bytes; only 512 and 4096 are valid"},
      {"mini sector shift", [](bytes& f) { put16(f, 0x20, 7); }, nullptr, kind::corrupt,
       "the compound file's header gives mini sectors of 2^7 bytes, not 64"},
      {"mini stream cutoff", [](bytes& f) { put32(f, 0x38, 2048); }, nullptr, kind::corrupt,
       "the compound file's header gives a mini stream cutoff of 2048 bytes, not 4096"},
      {"FAT sector count", [](bytes& f) { put32(f, 0x2C, 0xFFFFFFFF); }, nullptr, kind::corrupt,
       "the compound file's header declares 4294967295 FAT sectors; the file holds 15 sectors"},
      {"DIFAT sector count", [](bytes& f) { put32(f, 0x48, 17); }, nullptr, kind::corrupt,
       "the compound file's header declares 17 DIFAT sectors; the file holds 15 sectors"},
      {"FAT sector past the end", [](bytes& f) { put32(f, 0x4C, 16); }, nullptr, kind::corrupt,
       "FAT sector 0 is said to be sector 16, past the 15 sectors of the file"},
      {"FAT sector twice", [](bytes& f) { put32(f, 0x2C, 2), put32(f, 0x50, get32(f, 0x4C)); }, nullptr,
       kind::corrupt, "sector 0 is listed twice as a FAT sector"},
      {"DIFAT chain needed but absent", [](bytes& f) { put32(f, 0x2C, 110); }, nullptr, kind::corrupt,
       "the compound file's header declares 110 FAT sectors; the file holds 15 sectors"},
      {"no directory", [](bytes& f) { put32(f, 0x30, 0xFFFFFFFE); }, nullptr, kind::corrupt,
       "the compound file has no directory"},
      {"directory past the end", [](bytes& f) { put32(f, 0x30, 40); }, nullptr, kind::corrupt,
       "the directory's chain names sector 40, past the 15 sectors of the file"},
      {"directory chain cycle", [](bytes& f) { put32(f, fat_at(f, get32(f, 0x30)), get32(f, 0x30)); },
       nullptr, kind::corrupt, "the directory's chain visits sector 1 twice"},
      {"root of another type", [](bytes& f) { f[entry_at(f, 0) + 0x42] = 1; }, nullptr, kind::corrupt,
       "the compound file's first directory entry is of type 1, not the root"},
      {"root with a sibling", [](bytes& f) { put32(f, entry_at(f, 0) + 0x48, 2); }, nullptr, kind::corrupt,
       "the compound file's root entry has siblings, which a root never has"},
      {"child past the directory", [](bytes& f) { put32(f, entry_at(f, 0) + 0x4C, 9); }, nullptr,
       kind::corrupt, "the directory names entry 9; it holds 8"},
      {"entry its own sibling", [](bytes& f) { put32(f, entry_at(f, 3) + 0x44, 3); }, nullptr, kind::corrupt,
       "directory entry 3 is reached twice"},
      {"entry back to the root", [](bytes& f) { put32(f, entry_at(f, 3) + 0x48, 0); }, nullptr, kind::corrupt,
       "directory entry 0 is reached twice"},
      {"unused entry in the tree", [](bytes& f) { f[entry_at(f, 2) + 0x42] = 0; }, nullptr, kind::corrupt,
       "directory entry 2 of the root storage is of type 0, neither a stream nor a storage"},
      {"twins told apart by case only",
       [](bytes& f) {
         // Entry 4 is renamed in place in UTF-16. Eight letters and the closing zero make 9 * 2 =
         // 18 bytes, which the length field at 0x40 must give. Entry 1 is still "Workbook", and
         // the two count as one name.
         const char* name = "WORKBOOK";
         for (int i = 0; i < 9; ++i) put16(f, entry_at(f, 4) + 2 * i, i < 8 ? name[i] : 0);
         put16(f, entry_at(f, 4) + 0x40, 18);
       },
       nullptr, kind::corrupt, "the root storage holds two entries named \"workbook\""},
      {"mini stream longer than its chain", [](bytes& f) { put32(f, entry_at(f, 0) + 0x78, 4096); }, "Tiny",
       kind::corrupt, "the mini stream's sectors do not match its size"},
      {"mini stream size past the file", [](bytes& f) { put32(f, entry_at(f, 0) + 0x78, 0xFFFFFFFF); },
       "Tiny", kind::corrupt, "the mini stream declares 4294967295 bytes, more than the file holds"},
      {"stream size past the file", [](bytes& f) { put32(f, entry_at(f, 1) + 0x78, 100000); }, "Workbook",
       kind::corrupt, "the stream \"Workbook\" declares 100000 bytes, more than the file holds"},
      {"chain into a free sector", [=](bytes& f) { put32(f, fat_at(f, workbook + 2), 0xFFFFFFFF); },
       "Workbook", kind::corrupt, "the stream \"Workbook\"'s chain runs into a free sector after 3 sectors"},
      {"chain into a marker", [=](bytes& f) { put32(f, fat_at(f, workbook), 0xFFFFFFFD); }, "Workbook",
       kind::corrupt, "the stream \"Workbook\"'s chain runs into the marker 4294967293 after 1 sector"},
      {"chain past the file", [=](bytes& f) { put32(f, fat_at(f, workbook), 200); }, "Workbook",
       kind::corrupt, "the stream \"Workbook\"'s chain names sector 200, past the 15 sectors of the file"},
      {"chain past the FAT",
       [=](bytes& f) { put32(f, fat_at(f, workbook), 200), f.resize(f.size() + 512 * 200); }, "Workbook",
       kind::corrupt, "the stream \"Workbook\"'s chain names sector 200, past the 128 the FAT describes"},
      {"chain cycle", [=](bytes& f) { put32(f, fat_at(f, workbook + 3), workbook); }, "Workbook",
       kind::corrupt, "the stream \"Workbook\"'s chain visits sector " + std::to_string(workbook) + " twice"},
      {"chain longer than the size", [](bytes& f) { put32(f, entry_at(f, 1) + 0x78, 4500); }, "Workbook",
       kind::corrupt, "the stream \"Workbook\"'s sectors do not match its size"},
      {"file cut inside the stream", [](bytes& f) { f.resize(f.size() - 300); }, "Workbook", kind::corrupt,
       "the stream \"Workbook\" ends after 4608 of its 5000 bytes"},
      {"mini chain cycle", [=](bytes& f) { put32(f, mini_fat_at(f, tiny + 1), tiny); }, "Tiny", kind::corrupt,
       "the stream \"Tiny\"'s chain visits mini sector " + std::to_string(tiny) + " twice"},
      {"mini chain past the mini stream", [](bytes& f) { put32(f, entry_at(f, 2) + 0x74, 100); }, "Tiny",
       kind::corrupt,
       "the stream \"Tiny\"'s chain names mini sector 100, past the 7 mini sectors of the mini stream"},
      {"mini FAT past the end", [](bytes& f) { put32(f, 0x3C, 99); }, "Tiny", kind::corrupt,
       "the mini FAT's chain names sector 99, past the 15 sectors of the file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case keeps damage from adding up and lets the offset helpers read
    // intact fields.
    bytes damaged = good;
    c.damage(damaged);
    auto file = compound_file::open(damaged);
    // Takes the error of whichever step the case aims at, so that one set of checks serves both;
    // each branch below replaces this first value.
    std::expected<std::vector<std::uint8_t>, workbook_error> read = std::unexpected(workbook_error{});
    if (c.stream == nullptr) {
      ASSERT_FALSE(file);
      read = std::unexpected(file.error());
    } else {
      // The open must still succeed here, because a stream's own chain and size are checked when
      // it is read.
      ASSERT_TRUE(file) << file.error().detail;
      read = file->read_stream(c.stream);
    }
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().what, c.fault);
    EXPECT_EQ(read.error().detail, c.detail);
  }
}

// A damaged mini stream leaves the large streams readable, and the other
// way round.
TEST(compound_file, a_damaged_chain_spoils_only_what_it_carries) {
  bytes data = xls_test::compound_file(streams());
  put32(data, entry_at(data, 0) + 0x74, 300);  // the mini stream starts past the end
  const auto file = compound_file::open(data);
  // The open does not fail on the mini stream's chain; the fault comes out when a stream that
  // needs it is read.
  ASSERT_TRUE(file) << file.error().detail;
  EXPECT_TRUE(file->read_stream("Workbook"));
  ASSERT_FALSE(file->read_stream("Tiny"));
  EXPECT_EQ(file->read_stream("Tiny").error().detail,
            "the mini stream's chain names sector 300, past the 15 sectors of the file");
  // A stream of no bytes has nothing to fetch from the mini stream, so the broken chain does not
  // touch it.
  EXPECT_TRUE(file->read_stream("Empty"));
}

// Version 3 files keep sizes in the low 32 bits and may leave the high
// half undefined; version 4 files use all 64.
TEST(compound_file, reads_the_high_half_of_a_size_only_in_version_4) {
  for (unsigned shift : {9u, 12u}) {
    SCOPED_TRACE(shift);
    bytes data = xls_test::compound_file(streams(), shift);
    // Worked out from the sector size, as entry_at handles 512-byte sectors only. The header takes
    // the room of one sector, hence the + 1.
    const std::size_t directory = (std::size_t{get32(data, 0x30)} + 1) << shift;
    // Entry 1 is Workbook, and 0x7C is the upper half of its 64-bit size field at 0x78, so a 1
    // there stands for 2^32 bytes.
    put32(data, directory + 128 + 0x7C, 1);
    const auto read = read_workbook_stream(data);
    if (shift == 9) {
      ASSERT_TRUE(read) << read.error().detail;
      EXPECT_EQ(read->size(), 5000u);
    } else {
      ASSERT_FALSE(read);
      // 4294967296 + 5000: both halves of the field count.
      EXPECT_EQ(read.error().detail,
                "the workbook stream declares 4294972296 bytes, more than the file holds");
    }
  }
}

// Error or success, never a crash, a read out of bounds (the sanitizer
// build) or a stream of another size than its entry gives. In 4096-byte
// sectors only the first 512 bytes of each are flipped: past them lie
// stream bytes and unused FAT and directory room.
TEST(compound_file, survives_every_cut_and_flipped_byte) {
  // A refusal at either step is a good answer; only a stream that is handed out has its size
  // checked. The entries come from the directory as it was read and not from streams(), since
  // damage may have changed their names and sizes.
  auto open_all = [](std::span<const std::uint8_t> data) {
    const auto file = compound_file::open(data);
    if (!file) return;
    for (const compound_entry& entry : file->root_entries())
      if (const auto read = file->read_stream(entry, "stream")) {
        EXPECT_EQ(read->size(), entry.size);
      }
  };
  for (unsigned shift : {9u, 12u}) {
    SCOPED_TRACE(shift);
    const bytes data = xls_test::compound_file(streams(), shift);
    // Small sectors are cut at each length from 0 up, large ones at each seventh. 4096 leaves 1
    // when divided by 7, so the cuts fall on other offsets from one sector to the next.
    for (std::size_t size = 0; size < data.size(); size += shift == 9 ? 1 : 7)
      open_all(std::span(data).first(size));
    bytes damaged = data;
    for (std::size_t at = 0; at < data.size(); ++at) {
      if (at % 4096 >= 512) continue;
      for (std::uint8_t flip : {0x01, 0x80, 0xFF}) {
        damaged[at] ^= flip;
        open_all(damaged);
        // The same XOR a second time restores the byte, so one byte at a time is wrong without a
        // copy of the file for each flip.
        damaged[at] ^= flip;
      }
    }
  }
}

}  // namespace
