// read_xlsx over the fixtures of tests/fixtures/xlsx (make_fixtures.py
// writes them: by openpyxl, by LibreOffice, and part by part).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "workbook/workbook.h"

namespace {

using bytes = std::vector<std::uint8_t>;
using row = std::vector<cell_value>;
using kind = workbook_error::kind;

// XLSX_FIXTURES is a macro that has to expand to the fixture directory, as something a std::string
// can be built from; the slash is added here.
std::string fixture_path(const std::string& name) { return std::string(XLSX_FIXTURES) + "/" + name; }

// A file that cannot be opened gives no error but an empty vector, since the stream iterators then
// compare equal at once. That is why read() and the table of refusals check for emptiness first: a
// missing fixture must not pass for a refused one.
bytes fixture(const std::string& name) {
  std::ifstream in(fixture_path(name), std::ios::binary);
  return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The fatal ASSERT macros cannot be used in a function that returns a value, so a refused file is
// recorded with ADD_FAILURE and an empty workbook comes back. The ASSERT_EQ on sheets.size() that
// follows a read stops the test before it indexes that empty list.
workbook read(const std::string& name) {
  const bytes data = fixture(name);
  EXPECT_FALSE(data.empty()) << name;
  auto book = read_xlsx(data);
  if (!book) {
    ADD_FAILURE() << name << ": " << book.error().detail;
    return {};
  }
  // Moved out of the expected, as returning *book by itself would copy every sheet.
  return std::move(*book);
}

// Every row of `page`, padded as the tool reads them.
std::vector<row> rows_of(const sheet& page) {
  std::vector<row> rows;
  // Runs to row_count(), so rows without a single value come out too, as rows of empty cells, and
  // an expected table has to spell them out.
  for (std::uint32_t r = 0; r < page.row_count(); ++r) rows.push_back(page.row(r));
  return rows;
}

const cell_value _{};  // an empty cell
// Goes through std::string on purpose: a bare const char* also converts to bool, which is one of
// the kinds of value a cell holds.
cell_value text(const char* value) { return std::string(value); }
cell_value error(std::uint8_t code) { return cell_error{code}; }

// What is written to file descriptor 2 while it lives: libxml2 and libzip
// must not write there, whatever they are fed.
class stderr_capture {
 public:
  // Works on the descriptor and not on the stderr stream, so that writes are caught however a
  // library makes them. saved_ keeps a second descriptor for the real destination, without which
  // it could not be put back.
  stderr_capture() : file_(std::tmpfile()), saved_(::dup(2)) {
    // What was buffered before the capture has to leave now, or it would end up in the file and be
    // taken for output of the code under test.
    std::fflush(stderr);
    ::dup2(::fileno(file_), 2);
  }
  // Puts descriptor 2 back even when a failed ASSERT leaves the scope before text() was called;
  // after text() the restore does nothing. Closing a tmpfile also deletes it.
  ~stderr_capture() {
    restore();
    std::fclose(file_);
  }
  // Ends the capture: descriptor 2 is restored before anything is read, so later output is not
  // collected. A second call returns the same text, because the file is rewound each time.
  std::string text() {
    restore();
    std::string out;
    // Descriptors made by dup2 share one file offset, so the writes have left file_ positioned at
    // their end.
    std::rewind(file_);
    // An int, because a char could not tell the byte 0xFF from EOF.
    for (int c; (c = std::fgetc(file_)) != EOF;) out += static_cast<char>(c);
    return out;
  }

 private:
  void restore() {
    // Makes a second call harmless: text() and the destructor both come through here, and closing
    // the same number twice could close a descriptor opened since.
    if (saved_ < 0) return;
    // Must come before descriptor 2 is switched back, or text still buffered would go to the real
    // stderr and be missing from the file.
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
  }
  std::FILE* file_;
  // The original destination of descriptor 2, owned until restore() closes it; -1 from then on.
  int saved_;
};

// In English: host record, type, TTL, record value, priority, line. Several fixtures start with
// this row, and its six cells set the width that the expected rows below it are padded to.
const row header{text("主机记录"), text("类型"), text("TTL"), text("记录值"), text("优先级"), text("线路")};

// Whole rows are compared, so the number of rows and their width are checked as well. An absent
// priority must be an empty cell, neither 0 nor empty text, and the line column holds plain
// numbers.
TEST(read_xlsx, typical_export_cell_by_cell) {
  const workbook book = read("typical-export.xlsx");
  ASSERT_EQ(book.sheets.size(), 1u);
  EXPECT_EQ(book.sheets[0].name(), "example.com");
  EXPECT_EQ(rows_of(book.sheets[0]),
            (std::vector<row>{
                header,
                {text("www"), text("A"), 600.0, text("203.0.113.10"), _, 2.0},
                {text("@"), text("MX"), 600.0, text("mx1.example.com"), 10.0, 1.0},
                {text("mail"), text("CNAME"), 3600.0, text("mx1.example.com"), _, 3.0},
                {text("@"), text("TXT"), 600.0, text("v=spf1 include:spf.example.com ~all"), _, 1.0},
                {text("v6"), text("AAAA"), 600.0, text("2001:db8::10"), _, 117.0},
            }));
}

TEST(read_xlsx, sheets_come_in_workbook_order_with_their_names) {
  // Listed in the opposite order of their parts and relationship ids.
  const workbook crafted = read("two-sheets-chinese-names.xlsx");
  ASSERT_EQ(crafted.sheets.size(), 2u);
  // The order is that of the <sheet> elements, which workbook_handler appends as they come. The
  // first data cell is checked next to each name, so that right names over swapped parts would
  // fail too.
  EXPECT_EQ(crafted.sheets[0].name(), "联通");
  EXPECT_EQ(crafted.sheets[0].row(1)[0], text("mail"));
  EXPECT_EQ(crafted.sheets[1].name(), "电信");
  EXPECT_EQ(crafted.sheets[1].row(1)[0], text("www"));

  // As LibreOffice writes them, with shared strings.
  const workbook saved = read("lo-export.xlsx");
  ASSERT_EQ(saved.sheets.size(), 2u);
  EXPECT_EQ(saved.sheets[0].name(), "电信线路");
  EXPECT_EQ(saved.sheets[1].name(), "联通线路");
  EXPECT_EQ(rows_of(saved.sheets[1]),
            (std::vector<row>{
                header,
                {text("@"), text("TXT"), 600.0, text("v=spf1 include:spf.example.com ~all"), _, 1.0},
                {text("v6"), text("AAAA"), 600.0, text("2001:db8::10"), _, 117.0},
            }));
}

TEST(read_xlsx, shared_inline_rich_and_escaped_strings) {
  const workbook book = read("strings.xlsx");
  ASSERT_EQ(book.sheets.size(), 1u);
  // A literal _x0041_ survives because decoding runs once: stored as _x005F_x0041_, it gives "_"
  // and then plain text, not "A". The byte escapes are U+1F600, which takes a surrogate pair in
  // UTF-16, and U+FFFD, the mark for a lone surrogate. _x41_ has too few digits and _x004G_ one
  // that is not hexadecimal, so both stay as they are.
  EXPECT_EQ(book.sheets[0].row(0), (row{
                                       text("shared 共享"),
                                       text("inline 内联"),
                                       text("東京 都"),  // runs joined, the phonetic run left out
                                       text("inline"),
                                       text("tab\tA_x0041_ & <b>"),
                                       text("\xF0\x9F\x98\x80 \xEF\xBF\xBD _x41_ _x004G_"),
                                       text("  spaced  "),
                                       text("line\r\nbreak"),
                                   }));
}

TEST(read_xlsx, cells_of_each_kind_and_formula_results) {
  const workbook book = read("cell-kinds.xlsx");
  ASSERT_EQ(book.sheets.size(), 1u);
  // The row of eight error values sets the width, and the other rows are padded to it.
  // 123456789012345678 has more digits than a double keeps; the test passes because literal and
  // stored text round to the same double.
  EXPECT_EQ(rows_of(book.sheets[0]),
            (std::vector<row>{
                {600.0, -0.0015, 0.1, 123456789012345678.0, _, _, _, _},
                {true, false, _, _, _, _, _, _},
                {error(0), error(7), error(15), error(23), error(29), error(36), error(42), error(43)},
                // number, text, boolean and error results; a formula never
                // calculated holds nothing, an empty text result is text
                {2.0, text("ab"), true, error(7), _, text(""), _, _},
                {45306.0, 45306.5, 59.0, 61.0, 0.25, _, _, _},
            }));

  const workbook suite = read("lo-formulas.xlsx");
  ASSERT_EQ(suite.sheets.size(), 1u);
  // Doubles are compared exactly, with no tolerance: 0.3 passes only if the stored result parses
  // to the same double as the literal.
  EXPECT_EQ(rows_of(suite.sheets[0]),
            (std::vector<row>{
                {text("number"), 2.0, 0.3, 1e20, _, _, _},
                {text("text"), text("ab"), text(""), text("文文"), _, _, _},
                {text("boolean"), true, false, _, _, _, _},
                {text("error"), error(7), error(42), error(15), error(15), error(23), error(29)},
            }));
}

// Cached text stands in <v> of a cell typed inlineStr too (xlrd reads it
// alike); a formula stored without any result reads as an empty cell and
// is listed, so that the tool can warn of it.
TEST(read_xlsx, formula_results_cached_or_missing) {
  const workbook book = read("formula-results.xlsx");
  ASSERT_EQ(book.sheets.size(), 1u);
  const sheet& page = book.sheets[0];
  // Two rows of six cells, although the list below names cells in a third row and in column 27: a
  // formula without a result does not extend the sheet.
  EXPECT_EQ(rows_of(page), (std::vector<row>{
                               {text("ab"), _, _, _, _, text("ab")},
                               {2.0, _, _, _, _, _},
                           }));
  // Locations are row then column, both counted from 0, so {2, 27} is cell AB3. The list runs row
  // by row.
  EXPECT_EQ(page.formulas_without_result(),
            (std::vector<cell_location>{{0, 1}, {0, 2}, {0, 3}, {0, 4}, {2, 0}, {2, 27}}));

  // {3, 4} is the empty cell between error(7) and text("") in the fourth row above; the empty text
  // beside it is a result and is not listed.
  EXPECT_EQ(read("cell-kinds.xlsx").sheets[0].formulas_without_result(), (std::vector<cell_location>{{3, 4}}));
  EXPECT_TRUE(read("typical-export.xlsx").sheets[0].formulas_without_result().empty());
}

// The 1904 system counts days from 1 January 1904, so a date has a serial 1,462 lower than in the
// 1900 system. The flag is read by read_properties in workbook_part.cc.
TEST(read_xlsx, dates_follow_the_workbooks_date_system) {
  const workbook book = read("date1904.xlsx");
  ASSERT_EQ(book.sheets.size(), 1u);
  EXPECT_EQ(book.sheets[0].row(0), (row{0.0, 43844.75, 45306.0}));  // a plain number stays as stored
}

TEST(read_xlsx, rows_and_cells_without_reference_take_the_next_position) {
  const workbook book = read("cells-without-reference.xlsx");
  ASSERT_EQ(book.sheets.size(), 1u);
  // The gaps are jumps that merely counting on would not make. What follows a jump continues from
  // it: 6.0 stands right after 5.0, and the row of 7.0 right below that of 3.0.
  EXPECT_EQ(rows_of(book.sheets[0]), (std::vector<row>{
                                         {1.0, 2.0, _, _, 5.0, 6.0},
                                         {text("a"), _, _, _, _, _},
                                         {_, _, _, _, _, _},
                                         {_, _, _, _, _, _},
                                         {3.0, _, _, 4.0, _, _},
                                         {7.0, _, _, _, _, _},
                                     }));
}

// Only cells that hold a value count towards the extent. Were styled blanks counted as well, one
// formatted row could pad every row returned to the full width of a sheet.
TEST(read_xlsx, formatting_and_empty_text_do_not_extend_the_sheet) {
  const workbook book = read("trailing-formatting.xlsx");
  ASSERT_EQ(book.sheets.size(), 1u);
  EXPECT_EQ(book.sheets[0].row_count(), 3u);
  EXPECT_EQ(book.sheets[0].width(), 6u);
}

TEST(read_xlsx, value_in_the_last_cell_excel_allows) {
  const workbook book = read("last-cell.xlsx");
  ASSERT_EQ(book.sheets.size(), 1u);
  const sheet& page = book.sheets[0];
  // 2^20 rows by 2^14 columns. Only the first and the last row are fetched: rows_of() would pad
  // every row to full width and build more than 17 billion cells.
  EXPECT_EQ(page.row_count(), 1'048'576u);
  EXPECT_EQ(page.width(), 16'384u);
  // Rows are counted from 0, so this is row 1,048,576.
  const row last = page.row(1'048'575);
  ASSERT_EQ(last.size(), 16'384u);
  EXPECT_EQ(last.back(), cell_value(1.0));
  EXPECT_TRUE(is_empty(page.row(0).front()));
}

TEST(read_xlsx, other_sheet_kinds_are_skipped) {
  // A chartsheet; a sheet with an empty r:id and one with none (old macro
  // and module sheets that have no part).
  for (const char* name : {"chartsheet-skipped.xlsx", "sheets-without-relationship-id.xlsx"}) {
    SCOPED_TRACE(name);
    // Such sheets are dropped without an error as long as a worksheet remains;
    // fault-no-worksheet.xlsx below is the case where none does. read_sheet in workbook_part.cc
    // turns an absent id into "", so the two forms without a part look alike from there on.
    const workbook book = read(name);
    ASSERT_EQ(book.sheets.size(), 1u);
    EXPECT_EQ(book.sheets[0].name(), "Records");
    EXPECT_EQ(book.sheets[0].row(0), header);
  }
}

TEST(read_xlsx, strict_namespaces_and_absolute_targets) {
  // Takes the second namespace in is_spreadsheetml, the strict relationship prefix and id
  // namespace, and the branch of resolve_target for targets that start with "/".
  const workbook book = read("strict-namespaces.xlsx");
  ASSERT_EQ(book.sheets.size(), 1u);
  EXPECT_EQ(book.sheets[0].name(), "Strict");
  EXPECT_EQ(book.sheets[0].row(0), (row{text("strict"), 600.0}));
}

// The central directory is the truth; local headers may differ from it in
// what does not locate or decode the data, and part names compare as the
// package format has them (xlrd reads both fixtures alike).
TEST(read_xlsx, zip_headers_and_member_names_as_other_writers_make_them) {
  // One table for both fixtures, as they deviate in the container alone and must read as the same
  // records.
  const std::vector<row> expected{
      header,
      {text("www"), text("A"), 600.0, text("203.0.113.10"), _, 2.0},
      {text("@"), text("MX"), 600.0, text("mx1.example.com"), 10.0, 1.0},
  };
  for (const char* name : {"zip-local-headers-differ.xlsx", "zip-member-names-case-and-backslash.xlsx"}) {
    SCOPED_TRACE(name);
    const workbook book = read(name);
    ASSERT_EQ(book.sheets.size(), 1u);
    EXPECT_EQ(rows_of(book.sheets[0]), expected);
  }
}

TEST(read_xlsx, refuses_damaged_packages_naming_part_and_fault) {
  // Details are compared in full, so rewording a message in the reader means changing it here.
  // Those that quote libxml2 depend on its wording as well.
  struct test_case {
    const char* fixture;
    kind what;
    const char* detail;
    // The same refusal in the words of a libxml2 built without iconv (the
    // Windows build), which knows no encoding but UTF-8 and UTF-16.
    const char* detail_without_iconv = nullptr;
  };
  // Each detail opens with the part at fault or, when the archive itself is wrong, with "zip
  // container".
  const test_case cases[] = {
      {"fault-bad-crc.xlsx", kind::corrupt, "xl/worksheets/sheet1.xml: CRC-32 mismatch: the data is damaged"},
      {"fault-member-larger-than-declared.xlsx", kind::corrupt,
       "xl/worksheets/sheet1.xml: the member inflates to more bytes than its declared size"},
      {"fault-member-shorter-than-declared.xlsx", kind::corrupt,
       "xl/worksheets/sheet1.xml: the member inflates to fewer bytes than its declared size"},
      {"fault-duplicate-member.xlsx", kind::corrupt, "zip container: two members have the same name"},
      {"fault-two-members-one-part.xlsx", kind::corrupt,
       "zip container: members \"xl/worksheets/sheet1.xml\" and \"xl/worksheets/Sheet1.xml\" name the same part"},
      {"fault-local-header-method-differs.xlsx", kind::corrupt,
       "zip container: member \"xl/worksheets/sheet1.xml\": its local header and the central directory disagree on "
       "the compression method"},
      {"fault-local-header-size-differs.xlsx", kind::corrupt,
       "zip container: member \"xl/worksheets/sheet1.xml\": its local header and the central directory disagree on "
       "the sizes"},
      {"fault-overlapping-members.xlsx", kind::corrupt,
       "zip container: members \"[Content_Types].xml\" and \"_rels/.rels\" overlap"},
      {"fault-no-package-relationships.xlsx", kind::corrupt, "_rels/.rels: the part is missing"},
      {"fault-missing-sheet-part.xlsx", kind::corrupt,
       "xl/_rels/workbook.xml.rels: relationship \"rId1\" names a missing part \"xl/worksheets/sheet9.xml\""},
      {"fault-relationship-leaves-package.xlsx", kind::corrupt,
       "xl/_rels/workbook.xml.rels: relationship \"rId1\" leaves the package: \"../../outside.xml\""},
      {"fault-external-sheet.xlsx", kind::corrupt,
       "xl/_rels/workbook.xml.rels: relationship \"rId1\" points outside the package: \"file:///etc/passwd\""},
      {"fault-two-sheets-one-part.xlsx", kind::corrupt,
       "xl/workbook.xml: sheets 1 and 2 are both the part \"xl/worksheets/Sheet1.xml\""},
      {"fault-no-worksheet.xlsx", kind::no_worksheet, "xl/workbook.xml: the workbook's one sheet is not a worksheet"},
      {"fault-sheet-not-a-worksheet.xlsx", kind::corrupt,
       "xl/_rels/workbook.xml.rels: relationship \"rId1\" of a listed sheet is not a worksheet"},
      {"fault-missing-shared-string.xlsx", kind::corrupt,
       "xl/worksheets/sheet1.xml: cell A1: shared string 2 does not exist (the table has 2)"},
      {"fault-empty-shared-string-index.xlsx", kind::corrupt,
       "xl/worksheets/sheet1.xml: cell A1: shared string index \"\" is not a number"},
      {"fault-malformed-reference.xlsx", kind::corrupt, "xl/worksheets/sheet1.xml: cell reference \"A0\" is malformed"},
      {"fault-reference-outside-row.xlsx", kind::corrupt, "xl/worksheets/sheet1.xml: cell B3: outside its row 2"},
      {"fault-cell-given-twice.xlsx", kind::corrupt, "xl/worksheets/sheet1.xml: cell C1 is given twice"},
      {"fault-boolean-not-0-or-1.xlsx", kind::corrupt,
       "xl/worksheets/sheet1.xml: cell A1: boolean \"true\" is not 0 or 1"},
      {"fault-unknown-error-value.xlsx", kind::corrupt,
       "xl/worksheets/sheet1.xml: cell A1: unknown error value \"#SPILL!\""},
      {"fault-number-not-a-number.xlsx", kind::corrupt, "xl/worksheets/sheet1.xml: cell A1: \"6OO\" is not a number"},
      {"fault-doctype-entity.xlsx", kind::corrupt,
       "xl/worksheets/sheet1.xml: the part has a DOCTYPE, which no workbook part carries"},
      {"fault-undeclared-entity.xlsx", kind::corrupt,
       "xl/worksheets/sheet1.xml: the XML is not well-formed (line 2: Entity 'boom' not defined)"},
      {"fault-invalid-utf8.xlsx", kind::corrupt,
       "xl/worksheets/sheet1.xml: the XML is not well-formed (line 2: Input is not proper UTF-8, indicate encoding ! "
       "Bytes: 0xFF 0xFE 0x3C 0x2F)"},
      {"fault-unsupported-encoding.xlsx", kind::corrupt,
       "xl/worksheets/sheet1.xml: the XML is not well-formed (line 1: Unsupported encoding x-no-such)"},
      {"fault-bytes-outside-declared-encoding.xlsx", kind::corrupt,
       "xl/worksheets/sheet1.xml: the XML parser stopped (libxml2 error 81)",
       "xl/worksheets/sheet1.xml: the XML is not well-formed (line 1: Unsupported encoding Shift_JIS)"},
      {"fault-not-well-formed.xlsx", kind::corrupt,
       "xl/worksheets/sheet1.xml: the XML is not well-formed (line 2: Opening and ending tag mismatch: sheetData "
       "line 2 and worksheet)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    const bytes data = fixture(c.fixture);
    ASSERT_FALSE(data.empty());
    // Starts after the fixture is loaded, so it covers read_xlsx alone.
    stderr_capture stderr_text;
    const auto book = read_xlsx(data);
    EXPECT_EQ(stderr_text.text(), "");
    // Fatal, which ends the whole table at the first fixture accepted: the lines below call
    // error(), and that is undefined on an expected that holds a value.
    ASSERT_FALSE(book);
    EXPECT_EQ(book.error().what, c.what);
    // The kind was checked before this, so it has to hold whichever wording applies. When neither
    // wording matches, control falls through and the failure shows the main one.
    if (c.detail_without_iconv && book.error().detail == c.detail_without_iconv) continue;
    EXPECT_EQ(book.error().detail, c.detail);
  }
}

TEST(read_xlsx, refuses_what_is_no_zip_or_a_truncated_one) {
  const std::string words = "this is plain text";
  const auto not_zip = read_xlsx(bytes(words.begin(), words.end()));
  ASSERT_FALSE(not_zip);
  EXPECT_EQ(not_zip.error().what, kind::not_a_workbook);
  EXPECT_EQ(not_zip.error().detail, "zip container: the file is not a zip archive");

  bytes half = fixture("typical-export.xlsx");
  // The first half still begins like a zip file, but the central directory at the end is gone. The
  // answer is therefore corrupt, where plain text gave not_a_workbook.
  half.resize(half.size() / 2);
  const auto truncated = read_xlsx(half);
  ASSERT_FALSE(truncated);
  EXPECT_EQ(truncated.error().what, kind::corrupt);
  EXPECT_EQ(truncated.error().detail, "zip container: no zip central directory: the file is truncated or damaged");
}

// Nothing is compressed in stored-export.xlsx, so damage reaches the XML
// parser and the part readers, not only libzip; the others have local
// headers and member names that differ from the central directory's.
TEST(read_xlsx, every_truncation_and_damaged_byte_fails_cleanly_or_reads) {
  for (const char* name :
       {"stored-export.xlsx", "zip-local-headers-differ.xlsx", "zip-member-names-case-and-backslash.xlsx"}) {
    SCOPED_TRACE(name);
    const bytes whole = fixture(name);
    ASSERT_FALSE(whole.empty());
    // Without this a fixture that never reads would pass the truncation loop for the wrong reason.
    ASSERT_TRUE(read_xlsx(whole));
    // Starts at 0, so an empty input has to be refused with a detail too. The span gives the
    // reader a prefix of whole without copying it.
    for (std::size_t size = 0; size < whole.size(); ++size) {
      const auto book = read_xlsx(std::span(whole.data(), size));
      ASSERT_FALSE(book) << "truncated to " << size;  // the central directory is at the end
      EXPECT_FALSE(book.error().detail.empty());
    }
    for (std::size_t at = 0; at < whole.size(); ++at) {
      // The low bit turns a character into a neighbour, "0" into "1" or "<" into "=". The high bit
      // turns an ASCII byte into one that is not valid UTF-8 between ASCII neighbours. Each byte
      // costs two full reads, so fixtures used here have to stay small.
      for (const std::uint8_t flip : {0x01, 0x80}) {
        bytes damaged = whole;
        damaged[at] ^= flip;
        const auto book = read_xlsx(damaged);
        // Either outcome is accepted, since a flipped bit may only change a cell's text or a field
        // nobody reads. What is required is that the call returns and that a refusal says why.
        if (!book) {
          EXPECT_FALSE(book.error().detail.empty()) << "byte " << at;
        }
      }
    }
  }
}

TEST(open_workbook, reads_an_xlsx_file_by_path) {
  const auto book = open_workbook(fixture_path("typical-export.xlsx"));
  // The streamed detail is evaluated only when the assertion fails, which is what makes calling
  // error() here valid.
  ASSERT_TRUE(book) << book.error().detail;
  ASSERT_EQ(book->sheets.size(), 1u);
  EXPECT_EQ(book->sheets[0].row(0), header);
}

}  // namespace
