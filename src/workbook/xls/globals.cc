// The globals walk: one pass from the first BOF to its EOF, keeping what
// the sheets need. The sheets' own records are xls_sheet.cc's.
#include "workbook/xls/globals.h"

#include <algorithm>
#include <unordered_set>

#include "workbook/xls/biff_continued_reader.h"
#include "workbook/xls/biff_records.h"
#include "workbook/xls/biff_strings.h"
#include "workbook/byte_reader.h"

namespace {

// Gathers from the globals substream what reading the sheets takes: the BIFF version, the code
// page, the shared strings, and each worksheet's name and offset. read_xls_globals() drives one
// walker: read_bof() settles the version from the first record, then a loop collects records until
// EOF. read_sst() borrows the same walker, because the table's CONTINUE records have to be
// consumed with it. Sheet names are decoded after the loop, once the code page is final. Any
// failure ends the read with an error, not a partial result.
constexpr std::uint16_t biff5_version = 0x0500;
constexpr std::uint16_t biff8_version = 0x0600;
constexpr std::uint16_t globals_substream = 0x0005;
constexpr std::uint8_t worksheet_kind = 0x00;

// The smallest SST entry: a 16-bit count and an option byte.
constexpr std::size_t smallest_sst_string = 3;

// A BOUNDSHEET as it stands in the stream; BIFF5 names wait for CODEPAGE,
// which may come later.
struct pending_sheet {
  // Kept whole so that an error found after the walk can still name the record and its place.
  biff_record record;
  // Where the BOUNDSHEET says the sheet's substream is; record.offset is where the BOUNDSHEET
  // itself stands.
  std::uint32_t offset;
  bool worksheet;
  // Still encoded, with its count byte in front.
  std::span<const std::uint8_t> name;
};

workbook_error unsupported(std::string detail) {
  return {workbook_error::kind::unsupported, std::move(detail)};
}

// True means BIFF8 and false BIFF5/7. Both are successes, so a caller must test the expected for
// an error before it looks at the bool.
std::expected<bool, workbook_error> read_bof(const biff_record& record) {
  // Tested first, so that an old workbook is reported as unsupported and not as a corrupt stream
  // without a BOF.
  if (record.type == biff::bof_biff2 || record.type == biff::bof_biff3 ||
      record.type == biff::bof_biff4)
    return std::unexpected(unsupported("a BIFF2, BIFF3 or BIFF4 workbook (before Excel 5)"));
  if (record.type != biff::bof)
    return std::unexpected(workbook_error{workbook_error::kind::corrupt,
                                          "the workbook stream does not start with a BOF record"});
  byte_reader reader(record.data);
  const auto version = reader.u16();
  const auto kind = reader.u16();
  if (!kind) return std::unexpected(record_error(record, "shorter than 4 bytes"));
  if (*kind != globals_substream)
    return std::unexpected(record_error(record, "the first substream is not the workbook globals"));
  if (*version == biff8_version) return true;
  if (*version == biff5_version) return false;
  return std::unexpected(unsupported("BIFF version " + biff::hex(*version) + " is not one we read"));
}

std::expected<pending_sheet, workbook_error> read_boundsheet(const biff_record& record) {
  byte_reader reader(record.data);
  const auto offset = reader.u32();
  // Read only to reach the kind byte; hidden sheets are kept like visible ones.
  const auto visibility = offset ? reader.u8() : std::nullopt;
  const auto kind = visibility ? reader.u8() : std::nullopt;
  if (!kind) return std::unexpected(record_error(record, "shorter than 6 bytes"));
  // The six bytes read above make subspan(6) valid. It may be empty, and then the missing count is
  // reported when the name is decoded.
  return pending_sheet{record, *offset, *kind == worksheet_kind, record.data.subspan(6)};
}

// For BIFF5/7 globals.codepage must already be set, as it is dereferenced here; the BIFF8 branch
// does not touch it.
std::expected<std::string, workbook_error> sheet_name(const pending_sheet& sheet,
                                                      const xls_globals& globals) {
  std::expected<std::string, std::string> name;
  if (globals.biff8) {
    biff_continued_reader reader({sheet.name});
    name = read_biff8_string(reader, biff_count::byte);
  } else {
    byte_reader reader(sheet.name);
    name = read_byte_string(reader, biff_count::byte, *globals.codepage);
  }
  if (!name) return std::unexpected(record_error(sheet.record, "sheet name: " + name.error()));
  return *name;
}

std::expected<string_pool, workbook_error> read_sst(const biff_record& record,
                                                           biff_record_walker& walker) {
  // This moves the caller's walker past the CONTINUE records, so its loop resumes at the record
  // after the table.
  biff_continued_reader reader(walker.with_continues(record));
  const auto total = reader.u32();
  const auto unique = total ? reader.u32() : std::nullopt;
  if (!unique) return std::unexpected(record_error(record, "shorter than 8 bytes"));
  // The declared count is a hint: real writers declare more strings than
  // they write. The strings that are there, up to that count, are read; a
  // cell that refers past them is refused. A string cut short by the end
  // of the records is damage, not a shorter table.
  string_pool strings;
  // The bytes present cap the reservation, so a false count cannot claim memory: 4,000,000,000
  // declared with 300 bytes left reserves 100 entries.
  strings.reserve(std::min<std::size_t>(*unique, reader.remaining() / smallest_sst_string));
  std::string text;  // one buffer for every string
  for (std::uint32_t i = 0; i < *unique && reader.remaining() > 0; ++i) {
    if (auto read = read_biff8_string(reader, biff_count::word, text); !read)
      return std::unexpected(record_error(record, "string " + std::to_string(i) + ": " + read.error()));
    if (!strings.add(text))
      return std::unexpected(workbook_error{workbook_error::kind::too_large, "the shared strings outgrow 4 GiB"});
  }
  return strings;
}

}  // namespace

std::expected<xls_globals, workbook_error> read_xls_globals(std::span<const std::uint8_t> stream) {
  biff_record_walker walker(stream, 0);
  auto first = walker.next();
  if (!first) return std::unexpected(first.error());
  if (!*first)
    return std::unexpected(workbook_error{workbook_error::kind::corrupt, "the workbook stream is empty"});
  xls_globals globals;
  auto biff8 = read_bof(**first);
  if (!biff8) return std::unexpected(biff8.error());
  globals.biff8 = *biff8;

  // Stands unless a CODEPAGE record replaces it; if there are several, the last one counts.
  std::uint16_t codepage = xls_codepage::default_codepage;
  std::vector<pending_sheet> pending;
  bool have_sst = false;
  for (;;) {
    auto next = walker.next();
    if (!next) return std::unexpected(next.error());
    if (!*next)
      return std::unexpected(workbook_error{workbook_error::kind::corrupt,
                                            "the workbook globals end without an EOF record"});
    const biff_record& record = **next;
    // Tested outside the switch, where break leaves the loop; inside the switch it would end only
    // the switch.
    if (record.type == biff::eof) break;
    switch (record.type) {
      // The contents of the records after a FILEPASS are encrypted, so the walk stops before it
      // interprets any of them.
      case biff::filepass:
        return std::unexpected(workbook_error{workbook_error::kind::encrypted,
                                              "the workbook is protected by a password"});
      case biff::codepage: {
        byte_reader reader(record.data);
        const auto value = reader.u16();
        if (!value) return std::unexpected(record_error(record, "shorter than 2 bytes"));
        codepage = *value;
        break;
      }
      case biff::boundsheet: {
        auto sheet = read_boundsheet(record);
        if (!sheet) return std::unexpected(sheet.error());
        // Charts, macro sheets and other kinds are dropped here, so their names are never decoded
        // and their offsets do not enter the duplicate check.
        if (sheet->worksheet) pending.push_back(*sheet);
        break;
      }
      case biff::sst: {
        if (!globals.biff8) break;  // BIFF5/7 has no shared strings
        if (have_sst) return std::unexpected(record_error(record, "a second shared-string table"));
        have_sst = true;
        auto strings = read_sst(record, walker);
        if (!strings) return std::unexpected(strings.error());
        globals.shared_strings = std::move(*strings);
        break;
      }
      default:
        break;
    }
  }

  // Opened only for the versions whose strings need it; a BIFF8 workbook that names an unknown
  // code page still opens.
  if (!globals.biff8) {
    globals.codepage = xls_codepage::open(codepage);
    if (!globals.codepage)
      return std::unexpected(
          unsupported("code page " + std::to_string(codepage) + " is not one we can read"));
  }
  // Two sheets on one substream would read it twice over, for nothing.
  std::unordered_set<std::uint32_t> offsets;
  for (const auto& sheet : pending) {
    auto name = sheet_name(sheet, globals);
    if (!name) return std::unexpected(name.error());
    // insert() reports false in `second` for an offset already in the set, so with two worksheets
    // at 2048 the later one is refused.
    if (!offsets.insert(sheet.offset).second)
      return std::unexpected(record_error(sheet.record, "a second sheet at offset " +
                                                            std::to_string(sheet.offset)));
    // Appended in BOUNDSHEET order, which gives the workbook's sheet order. The list may stay
    // empty; that is no error here.
    globals.sheets.push_back({std::move(*name), sheet.offset});
  }
  return globals;
}
