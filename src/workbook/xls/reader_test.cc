// The legacy reader on the committed corpus (tests/fixtures/xls, rebuilt by
// make_fixtures.py) and on records built here to show one fault each.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "workbook/xls/biff_records.h"
#include "workbook/workbook.h"
#include "workbook/xls/test_files.h"

namespace {

using xls_test::bytes;
using xls_test::cell;
using xls_test::fields;
using xls_test::record;

// What a sheet must hold, written sparsely: rows and width give the whole grid, and the map only
// the cells with something in them.
struct expected_sheet {
  std::string name;
  std::uint32_t rows;
  std::uint32_t width;
  std::map<std::string, cell_value> cells;  // by "A1" reference; the rest are empty
};

// Builds the std::string itself, so that the value is sure to be text. Empty text is still a cell
// and has to be listed, as F4 of lo_cells is, while an empty cell is left out.
cell_value text(const char* value) { return std::string(value); }
// The error keeps the byte that the file stores, so tests compare codes and not the words a
// spreadsheet shows for them.
cell_value error(std::uint8_t code) { return cell_error{code}; }

// Turns the dense grid of each sheet back into a sparse map and compares the two maps. The sheets
// must come in the order of the workbook.
void expect_sheets(const workbook& book, const std::vector<expected_sheet>& expected) {
  // The loop indexes book.sheets by the expected count, so a mismatch must stop here. This leaves
  // the helper only; the calling test goes on with its next file.
  ASSERT_EQ(book.sheets.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const sheet& actual = book.sheets[i];
    SCOPED_TRACE("sheet " + expected[i].name);
    EXPECT_EQ(actual.name(), expected[i].name);
    EXPECT_EQ(actual.row_count(), expected[i].rows);
    EXPECT_EQ(actual.width(), expected[i].width);
    std::map<std::string, cell_value> found;
    // Rows and columns count from 0, and cell_reference makes the names the map uses: row 1,
    // column 3 becomes D2.
    for (std::uint32_t r = 0; r < actual.row_count(); ++r) {
      const auto row = actual.row(r);
      // Short rows too are handed out at the full width of the sheet, filled up with empty cells.
      EXPECT_EQ(row.size(), actual.width());
      for (std::uint32_t c = 0; c < row.size(); ++c)
        if (!is_empty(row[c])) found[cell_reference(r, c)] = row[c];
    }
    // Comparing whole maps catches a cell too many as well as a missing one, and a value of the
    // wrong type: the number 1 is not the boolean true.
    EXPECT_EQ(found, expected[i].cells);
  }
}

// Two fixtures share these values. C3 and D3 lie on either side of a limit: the 30-bit signed
// integer of an RK number ends at 2^29 - 1 = 536870911, so 536870912 cannot be stored in that
// form.
const std::vector<expected_sheet> lo_cells{
    {"记录", 5, 6,
     {{"A1", text("主机记录")}, {"B1", text("类型")}, {"C1", text("TTL")},
      {"D1", text("记录值")},   {"E1", text("优先级")}, {"F1", text("线路")},
      {"A2", text("www")}, {"B2", text("A")}, {"C2", 600.0}, {"D2", 601.0}, {"E2", -2.0}, {"F2", 3.5},
      {"A3", 0.1}, {"B3", 1234567890123.0}, {"C3", 536870911.0}, {"D3", 536870912.0},
      {"E3", 45352.0},  // 2024-03-01: dates stay numbers
      {"F3", 12.34},
      {"A4", 3.0}, {"B4", text("ab中")}, {"C4", true}, {"D4", error(7)}, {"E4", error(42)},
      {"F4", text("")},
      // LibreOffice keeps boolean constants as numbers; =[.A99] of an empty cell is 0.
      {"A5", 0.0}, {"B5", 1.0}, {"C5", false}, {"D5", 0.0}, {"E5", text("mx.example.com.")}}},
    {"Second", 1, 1, {{"A1", text("only")}}},
};

// Opens by path through the entry point that picks the format itself. The row count runs to the
// last row in use, gaps included: the sheet "Records" has nothing in row 10 and still counts 11
// rows.
TEST(xls_reader, reads_the_cells_of_each_fixture) {
  const struct {
    const char* file;
    std::vector<expected_sheet> sheets;
  } cases[] = {
      {"lo_cells.xls", lo_cells},
      // Told by content, not by name.
      {"lo_cells_xls_named.xlsx", lo_cells},
      {"crafted_records.xls",
       {{"Records", 11, 4,
         {{"A1", text("plain")}, {"A2", text("Hello, 世界")}, {"A3", text("中文abc")},
          {"A4", text("rich text")}, {"A5", text("漢字")}, {"A6", text("😀x")},
          {"A7", text("after")}, {"A8", text("edge")}, {"A9", text("")},
          {"B1", 600.0}, {"B2", 123.45}, {"B3", 0.5}, {"B4", 1.5 / 100}, {"B5", -7.0},
          {"A11", 1.0}, {"B11", 2.0}, {"C11", -3.0}, {"D11", 4.25},
          {"C1", 3.141592653589793}, {"C2", text("标签")}, {"C3", text("rstring")},
          {"C4", text("formula text 公式!")}, {"C5", 42.5}, {"C6", true}, {"C7", error(23)},
          {"C8", text("")},
          {"D1", error(0)}, {"D2", error(7)}, {"D3", error(15)}, {"D4", error(23)},
          {"D5", error(29)}, {"D6", error(36)}, {"D7", error(42)}, {"D8", false}, {"D9", true}}},
        // The chart between the two worksheets is not a sheet.
        {"第二", 1, 1, {{"A1", text("plain")}}}}},
      // The SST declares 9 strings and holds 3 (LibreOffice reads it alike).
      {"crafted_sst_count_hint.xls",
       {{"Strings", 2, 2, {{"A1", text("主机记录")}, {"B1", text("类型")}, {"A2", text("www")}, {"B2", text("类型")}}}}},
      {"crafted_biff5.xls",
       {{"记录", 3, 6,
         {{"A1", text("主机记录")}, {"B1", text("类型")}, {"C1", text("TTL")},
          {"D1", text("记录值")},   {"E1", text("优先级")}, {"F1", text("线路")},
          {"A2", text("www")}, {"B2", text("A")}, {"C2", 600.0}, {"D2", text("1.2.3.4")},
          {"F2", 0.0}, {"A3", text("mail")}, {"B3", true}, {"C3", error(42)}}},
        {"Second", 1, 1, {{"A1", text("第二页")}}}}},
      // FORMULA under the ids of BIFF4 (0x0406) and BIFF3 (0x0206).
      {"crafted_formula_ids.xls",
       {{"Formulas", 2, 6,
         {{"A1", text("主机记录")}, {"B1", text("类型")}, {"C1", text("TTL")},
          {"A2", text("www")}, {"B2", text("A")}, {"C2", 600.0}, {"D2", true}, {"E2", error(7)},
          {"F2", 2.5}}}}},
      // Excel 5 on a Mac: code page 10029, Macintosh Central European.
      {"crafted_biff5_macintosh.xls",
       {{"Łódź", 2, 3,
         {{"A1", text("Zażółć")}, {"B1", text("gęślą")}, {"C1", text("jaźń")}, {"A2", text("Škoda Łódź")},
          {"B2", 600.0}}}}},
      {"xlwt_values.xls",
       {{"值", 4, 11,
         {{"A1", true}, {"B1", false},
          {"A2", error(0)}, {"B2", error(7)}, {"C2", error(15)}, {"D2", error(23)},
          {"E2", error(29)}, {"F2", error(36)}, {"G2", error(42)},
          {"A3", 0.0}, {"B3", 1.0}, {"C3", -1.0}, {"D3", 600.0}, {"E3", 536870911.0},
          {"F3", 536870912.0}, {"G3", 0.5}, {"H3", 3.14}, {"I3", 1e-5}, {"J3", 1e300},
          {"K3", -2.5}, {"A4", 45352.0}}},
        {"Second", 1, 1, {{"A1", text("two")}}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto book = open_workbook(xls_test::fixture_path(c.file));
    ASSERT_TRUE(book) << book.error().detail;
    expect_sheets(*book, c.sheets);
  }
}

// Must match long_sst_text() in make_fixtures.py.
std::string long_sst_text(int i) {
  std::string value;
  // ASCII text with 0 to 49 letters at its end. For i = 99 that is "ascii-99-" and 99 % 50 = 49
  // times x. The changing lengths vary the place at which a string meets the end of a record.
  if (i % 3 == 0) {
    value = "ascii-" + std::to_string(i) + "-" + std::string(i % 50, 'x');
  } else if (i % 3 == 1) {
    // Characters outside Latin-1, which BIFF8 stores in two bytes each. For i = 79 the number is
    // followed by 79 % 40 = 39 more of them.
    value = "中文" + std::to_string(i);
    for (int k = 0; k < i % 40; ++k) value += "字";
  } else {
    // The last letter of the word is U+00E9, which fits one byte in Latin-1 but takes two in
    // UTF-8, so a byte copied without conversion would show.
    value = "café" + std::to_string(i);
  }
  return value;
}

// A BIFF8 record carries at most 8224 bytes of data, so 2000 strings have to run on over CONTINUE
// records, with strings cut at their borders. A mistake at one border can spoil the strings after
// it, which is why each row is compared.
TEST(xls_reader, reads_a_shared_string_table_across_continue_records) {
  constexpr int rows = 2000;
  auto book = open_workbook_bytes(xls_test::fixture("xlwt_long_sst.xls"));
  ASSERT_TRUE(book) << book.error().detail;
  ASSERT_EQ(book->sheets.size(), 1u);
  const sheet& strings = book->sheets[0];
  // The last three rows hold one special string each and are checked after the loop.
  ASSERT_EQ(strings.row_count(), rows + 3u);
  for (int i = 0; i < rows; ++i) {
    const auto row = strings.row(i);
    // Column B repeats the number that column A was made from, so strings handed out in the wrong
    // order show at once. The test stops at the first bad row instead of reporting the rest as
    // well.
    ASSERT_EQ(row, (std::vector<cell_value>{long_sst_text(i), double(i)})) << "row " << i;
  }
  std::string wide;
  // 5000 characters of two bytes make 10000 bytes, more than one record can carry, so this string
  // is split wherever it starts. The 10000 letters L are too long even at one byte each.
  for (int k = 0; k < 5000; ++k) wide += "长";
  EXPECT_EQ(strings.row(rows)[0], cell_value(std::string(10000, 'L')));
  EXPECT_EQ(strings.row(rows + 1)[0], cell_value(wide));
  EXPECT_EQ(strings.row(rows + 2)[0], text("bold plain"));  // rich-text runs joined
}

TEST(xls_reader, refuses_what_it_cannot_read) {
  using kind = workbook_error::kind;
  // The refusals come from different depths. The truncated file stops in the container, whose
  // directory chain leads to sector 11 of 6, while the file with only a chart passes the container
  // and the globals and fails because no worksheet is left at the end.
  const struct {
    const char* file;
    kind what;
    const char* detail;
  } cases[] = {
      {"lo_cells_encrypted.xls", kind::encrypted, "the workbook is protected by a password"},
      {"crafted_unpaired_surrogate.xls", kind::corrupt,
       "SST record at offset 428: string 0: character 0 of a string is an unpaired surrogate"},
      {"lo_cells_truncated.xls", kind::corrupt, "the directory's chain names sector 11, past the 6 sectors of the file"},
      {"crafted_biff4.xls", kind::unsupported, "a BIFF2, BIFF3 or BIFF4 workbook (before Excel 5)"},
      // Its one sheet is a chart: the run would create the domain and send nothing.
      {"crafted_no_worksheet.xls", kind::no_worksheet, "the workbook holds no worksheet"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Calls the legacy reader directly on the bytes, so the answer is its own and no choice of
    // format comes before it.
    auto book = read_xls(xls_test::fixture(c.file));
    ASSERT_FALSE(book);
    EXPECT_EQ(book.error().what, c.what);
    EXPECT_EQ(book.error().detail, c.detail);
  }
}

// The same workbook saved in both formats must read the same, so that
// both give the same requests.
TEST(xls_reader, a_workbook_saved_as_xls_and_as_xlsx_reads_the_same) {
  // In the second pair the extensions are exchanged, so each file must be told by its content for
  // the two to match.
  const struct {
    const char* xls;
    const char* xlsx;
  } cases[] = {
      {"tests/fixtures/xls/lo_cells.xls", "tests/fixtures/xls/lo_cells.xlsx"},
      {"tests/fixtures/xls/lo_cells_xls_named.xlsx", "tests/fixtures/xls/lo_cells_xlsx_named.xls"},
      {"examples/sample-export.xls", "examples/sample-export.xlsx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xls);
    auto legacy = open_workbook(xls_test::source_path(c.xls));
    auto open_xml = open_workbook(xls_test::source_path(c.xlsx));
    ASSERT_TRUE(legacy) << legacy.error().detail;
    ASSERT_TRUE(open_xml) << open_xml.error().detail;
    // Must hold before the loop, which uses one index for both workbooks. The row count below
    // guards the loop over rows in the same way.
    ASSERT_EQ(legacy->sheets.size(), open_xml->sheets.size());
    for (std::size_t i = 0; i < legacy->sheets.size(); ++i) {
      const sheet& a = legacy->sheets[i];
      const sheet& b = open_xml->sheets[i];
      EXPECT_EQ(a.name(), b.name());
      ASSERT_EQ(a.row_count(), b.row_count());
      EXPECT_EQ(a.width(), b.width());
      // Whole rows are compared, types included, so a number that one format gave as text would
      // not pass.
      for (std::uint32_t row = 0; row < a.row_count(); ++row) EXPECT_EQ(a.row(row), b.row(row)) << row;
    }
  }
}

// The directory entry's size field, 64 bits from offset 0x78, patched.
TEST(xls_reader, a_stream_size_that_does_not_fit_its_sectors_is_refused) {
  const bytes file = xls_test::fixture("crafted_records.xls");
  // A directory entry begins with its name in UTF-16, so the place where the name is found is also
  // the start of the entry, from which 0x78 counts. The search uses the bytes as the host lays
  // them out, which match the file's on a little-endian machine.
  const std::u16string name = u"Workbook";
  const auto* first = reinterpret_cast<const std::uint8_t*>(name.data());
  const auto entry = std::search(file.begin(), file.end(), first, first + name.size() * 2);
  // Without a match, entry would be the end of the file and the writes below would land outside
  // the copy.
  ASSERT_NE(entry, file.end());
  const struct {
    // 2^62 has its only set bit in the upper half. The lower 32 bits are 0, so a reader that takes
    // just those finds an empty stream.
    std::uint64_t size;
    const char* detail;
  } cases[] = {
      // Under 4096 bytes a stream is looked for in the mini stream, which this file lacks.
      {100, "the workbook stream's chain names mini sector 0, past the 0 mini sectors of the mini stream"},
      {std::uint64_t{1} << 62, "the workbook stream is empty"},  // a v3 file: the low half counts
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    bytes damaged = file;
    // entry points into file, so its distance from the start is what carries over to the copy. All
    // eight bytes are replaced, low byte first: 100 becomes 0x64 and seven zeros, 2^62 seven zeros
    // and 0x40.
    for (int i = 0; i < 8; ++i)
      damaged[(entry - file.begin()) + 0x78 + i] = static_cast<std::uint8_t>(c.size >> (8 * i));
    auto book = read_xls(damaged);
    ASSERT_FALSE(book);
    EXPECT_EQ(book.error().what, workbook_error::kind::corrupt);
    EXPECT_EQ(book.error().detail, c.detail);
  }
}

// An SST starts with two counts, the references in the workbook and the strings in the table; both
// get the same number here. It is not held against what strings contains, so a case can declare a
// million and supply one.
bytes sst(std::uint32_t count, const bytes& strings) {
  return record(biff::sst, fields().u32(count).u32(count).raw(strings));
}

// A workbook of one sheet "S" holding `records`.
bytes one_sheet(const bytes& records, const bytes& shared_strings = {}) {
  // The container is built around the finished records, so a refusal comes from the records and
  // not from a broken chain. The sheet's name is part of the messages: sheet 1 "S".
  return xls_test::compound_file(xls_test::biff8_stream({{"S", records}}, {}, shared_strings));
}

TEST(xls_reader, joins_a_surrogate_pair_split_between_records) {
  // One string of two UTF-16 units, cut between them. The CONTINUE record repeats the flags byte,
  // 1 for two-byte characters, before the text goes on. In hex, D83D and DE00 join to 10000 + 3D *
  // 400 + 200 = 1F600, a single character.
  const bytes shared = fields()
                           .raw(record(biff::sst, fields().u32(1).u32(1).u16(2).u8(1).u16(0xD83D)))
                           .raw(record(biff::continue_record, fields().u8(1).u16(0xDE00)));
  // The cell holds no text of its own, only index 0 into the table, so the joined string has to
  // come through the lookup.
  auto book = read_xls(one_sheet(record(biff::labelsst, fields().raw(cell(0, 0)).u32(0)), shared));
  ASSERT_TRUE(book) << book.error().detail;
  EXPECT_EQ(book->sheets[0].row(0), std::vector<cell_value>{text("😀")});
}

TEST(xls_reader, refuses_records_that_fail_a_check) {
  // A table of one string has index 0 only. The cases that ask for index 1 must fail whether the
  // table declares one string or a million, because the limit is the number of strings read.
  const bytes one_string = sst(1, fields().latin1_string("a"));
  // FF FF at the end of the eight-byte result says that it is not a number, and the 0 in its first
  // byte that it is text, kept in a STRING record after the formula. The case leaves that record
  // out.
  const bytes text_formula =
      record(biff::formula, fields().raw(cell(0, 0)).raw(bytes{0, 0, 0, 0, 0, 0, 0xFF, 0xFF}).u16(0).u32(0).u16(0));
  const bytes number = record(biff::number, fields().raw(cell(0, 0)).f64(1));
  const struct {
    const char* name;
    // In the case of the record that is too long, 100 bytes are declared and 6 remain: the two
    // written after its header and the four of the EOF record that closes the sheet.
    bytes file;
    workbook_error::kind what;
    const char* detail_end;  // the detail's last part: offsets are the builder's
  } cases[] = {
      {"shared string past the table",
       one_sheet(record(biff::labelsst, fields().raw(cell(0, 0)).u32(1)), one_string),
       workbook_error::kind::corrupt, ": cell A1 refers to shared string 1 of 1"},
      {"shared string past the strings a table that declares more holds",
       one_sheet(record(biff::labelsst, fields().raw(cell(0, 0)).u32(1)), sst(1'000'000, fields().latin1_string("a"))),
       workbook_error::kind::corrupt, ": cell A1 refers to shared string 1 of 1"},
      {"shared string longer than its record",
       one_sheet({}, sst(1, fields().u16(100).u8(0).u8('a'))), workbook_error::kind::corrupt,
       ": string 0: the string runs past the end of its record"},
      {"column past the format", one_sheet(record(biff::number, fields().raw(cell(0, 256)).f64(1))),
       workbook_error::kind::corrupt, ": column 256 is past the 256 columns of the format"},
      {"MULRK columns that do not match its cells",
       one_sheet(record(biff::mulrk, fields().u16(0).u16(0).u16(15).u32(2).u16(15).u32(6).u16(5))),
       workbook_error::kind::corrupt, ": columns 0 to 5 do not match its 2 cells"},
      {"NUMBER cut short", one_sheet(record(biff::number, fields().raw(cell(0, 0)).u32(0))),
       workbook_error::kind::corrupt, ": shorter than its fields (10 bytes)"},
      {"unknown error code",
       one_sheet(record(biff::boolerr, fields().raw(cell(0, 0)).u8(5).u8(1))),
       workbook_error::kind::corrupt, ": cell A1 holds unknown error code 5"},
      {"text formula without its STRING", one_sheet(text_formula), workbook_error::kind::corrupt,
       ": cell A1 caches text, but no STRING record follows"},
      {"cell given twice", one_sheet(fields().raw(number).raw(number)),
       workbook_error::kind::corrupt, "sheet 1 \"S\": cell A1 is given twice"},
      {"record longer than the stream", one_sheet(fields().raw(number).raw(bytes{0x03, 0x02, 100, 0, 1, 2})),
       workbook_error::kind::corrupt, "declares 100 bytes; the stream holds 6"},
      {"BIFF version we do not know",
       xls_test::compound_file(record(biff::bof, fields().u16(0x0400).u16(5).u32(0))),
       workbook_error::kind::unsupported, "BIFF version 0x0400 is not one we read"},
      {"BIFF4 BOF in a compound file",
       xls_test::compound_file(record(biff::bof_biff4, fields().u16(0).u16(0x10).u16(0)), "Book"),
       workbook_error::kind::unsupported, "a BIFF2, BIFF3 or BIFF4 workbook (before Excel 5)"},
      {"BIFF2 NUMBER in a BIFF8 sheet",
       one_sheet(record(biff::number_biff2, fields().u16(0).u16(1).u8(0).u8(0).u8(0).f64(1))),
       workbook_error::kind::corrupt,
       ": cell B1 is in the BIFF2 form of the record (0x0003), which BIFF8 sheets do not have"},
      {"BIFF2 LABEL cut to its row", one_sheet(record(biff::label_biff2, fields().u16(0))),
       workbook_error::kind::corrupt, ": the BIFF2 form of the record (0x0004), which BIFF8 sheets do not have"},
      {"compound file of another program", xls_test::compound_file(number, "WordDocument"),
       workbook_error::kind::not_a_workbook, "the compound file holds no workbook stream"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto book = read_xls(c.file);
    ASSERT_FALSE(book);
    EXPECT_EQ(book.error().what, c.what);
    // The full detail is printed on a failure, since ends_with by itself would report no more than
    // false.
    EXPECT_TRUE(book.error().detail.ends_with(c.detail_end)) << book.error().detail;
  }
}

TEST(xls_reader, sheet_without_eof_and_sheet_offset_past_the_stream_are_corrupt) {
  bytes stream = xls_test::biff8_stream({{"S", record(biff::number, fields().raw(cell(0, 0)).f64(1))}});
  // An EOF record is four bytes, an id and a length of 0, and the sheet's own is the last of the
  // stream. The cut therefore falls between two records, and the container is built afterwards
  // with a size that fits.
  stream.resize(stream.size() - 4);  // the sheet's EOF
  auto book = read_xls(xls_test::compound_file(stream));
  ASSERT_FALSE(book);
  EXPECT_EQ(book.error().detail, "sheet 1 \"S\": the sheet ends without an EOF record");

  // The globals alone: 12 bytes of BOF, 13 of BOUNDSHEET and 4 of EOF make 29, while the sheet is
  // said to start at 5000. With no later sheet to bound it, read_xls_stream passes on the whole
  // stream, and the sheet reader has to notice that the start lies outside.
  const bytes past = fields()
                         .raw(record(biff::bof, fields().u16(0x0600).u16(5).u32(0)))
                         .raw(record(biff::boundsheet, fields().u32(5000).u16(0).u8(1).u8(0).u8('S')))
                         .raw(record(biff::eof, {}));
  book = read_xls(xls_test::compound_file(past));
  ASSERT_FALSE(book);
  EXPECT_EQ(book.error().detail, "sheet 1 \"S\": no BOF record where the sheet should start");
}

// Error or success, never a crash or a write to standard error: every cut
// and every flipped byte of a small workbook, at the container and at the
// record level.
TEST(xls_reader, survives_every_truncation_and_flipped_byte) {
  // Standard error is held from here to the last line of the test, which compares it with nothing,
  // so a warning printed about damaged input fails the test too.
  testing::internal::CaptureStderr();
  for (const char* name : {"crafted_records.xls", "crafted_formula_ids.xls", "crafted_sst_count_hint.xls",
                           "crafted_biff5_macintosh.xls"}) {
    SCOPED_TRACE(name);
    const bytes file = xls_test::fixture(name);
    ASSERT_FALSE(file.empty());
    auto whole = read_xls(file);
    // The whole file has to read, or the cuts would do no more than repeat one early refusal.
    ASSERT_TRUE(whole) << whole.error().detail;
    // Each prefix from no bytes up to one byte short of the file. The results are dropped, since
    // either outcome is allowed.
    for (std::size_t size = 0; size < file.size(); ++size)
      (void)read_xls(std::span(file).first(size));
  }

  // Flips anywhere in a file whose workbook stream sits in the mini
  // stream: the header, the FAT, the mini FAT, the directory, the stream.
  bytes sample = xls_test::source_bytes("examples/sample-export.xls");
  ASSERT_TRUE(read_xls(sample));
  for (std::size_t at = 0; at < sample.size(); ++at) {
    for (std::uint8_t flip : {0x01, 0xFF}) {
      // The same XOR after the read puts the byte back, so each round has exactly one wrong byte.
      sample[at] ^= flip;
      (void)read_xls(sample);
      sample[at] ^= flip;
    }
  }

  // Cuts and flips inside the stream, in an intact container, reach every
  // record reader rather than stopping at the container.
  const bytes stream = xls_test::biff8_stream(
      {{"S", fields()
                 .raw(record(biff::labelsst, fields().raw(cell(0, 0)).u32(0)))
                 .raw(record(biff::mulrk, fields().u16(1).u16(0).u16(15).u32(6).u16(15).u32(10).u16(1)))
                 .raw(record(biff::formula, fields().raw(cell(2, 0)).raw(bytes{0, 0, 0, 0, 0, 0, 0xFF, 0xFF}).u16(0).u32(0).u16(0)))
                 .raw(record(biff::string, fields().u16(3).u8(1).u16(0x4E2D).u16('b').u16('c')))
                 .raw(record(biff::formula_biff4, fields().raw(cell(2, 1)).f64(600).u16(0).u32(0).u16(0)))
                 .raw(record(biff::boolerr, fields().raw(cell(3, 0)).u8(7).u8(1)))}},
      {}, sst(2, fields().latin1_string("ab").raw(fields().u16(2).u8(1).u16(0x4E2D).u16(0x6587))));
  // The undamaged stream must read first, to show that its records are valid: a shared string, a
  // MULRK, a formula with its STRING, a formula under the BIFF4 id and an error cell, each handled
  // by a path of its own.
  ASSERT_TRUE(read_xls(xls_test::compound_file(stream)));
  // The container is made anew around each cut with a size to match, so the reader meets the end
  // of the stream inside the records and not a chain that fails to fit.
  for (std::size_t size = 0; size < stream.size(); ++size)
    (void)read_xls(xls_test::compound_file(bytes(stream.begin(), stream.begin() + size)));
  for (std::size_t at = 0; at < stream.size(); ++at) {
    // 0x80 turns the top bit, which makes a small count or length a large one: a byte of 1 becomes
    // 129.
    for (std::uint8_t flip : {0x01, 0x80, 0xFF}) {
      bytes damaged = stream;
      damaged[at] ^= flip;
      (void)read_xls(xls_test::compound_file(damaged));
    }
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
