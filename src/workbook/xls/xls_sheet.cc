// One worksheet's records to cells. The used range, padding and repeated
// cells are sheet_builder's to judge, as for .xlsx.
#include "workbook/xls/xls_sheet.h"

#include <algorithm>
#include <array>
#include <bit>

#include "common/excel_errors.h"
#include "workbook/xls/biff_continued_reader.h"
#include "workbook/xls/biff_records.h"
#include "workbook/xls/biff_strings.h"
#include "workbook/byte_reader.h"

namespace {

// Turns the records of one worksheet substream into a sheet in a single forward pass. `read`
// checks the opening BOF, then pulls records from the walker until the matching EOF and hands
// those at the sheet's own level to `read_record`, which picks a handler by type. A handler reads
// the position, then the value, and passes both to the builder. The walker is shared state: a
// formula with cached text pulls the records behind it too, so the main loop resumes after them.
// The first error ends the whole read, and no partial sheet is returned.
constexpr std::uint16_t worksheet_substream = 0x0010;
// Excel's limit for BIFF5 to BIFF8; rows are 16-bit and cannot pass theirs.
constexpr std::uint32_t column_count = 256;

using step = std::expected<void, workbook_error>;

struct cell_place {
  std::uint16_t row;
  std::uint16_t column;
};

// Good for one `read`: the walker moves forward and the builder is given up at the end.
class sheet_reader {
 public:
  sheet_reader(std::span<const std::uint8_t> stream, const xls_globals& globals,
               const xls_sheet_entry& entry)
      : globals_(globals), walker_(stream, entry.offset), builder_(entry.name, globals.shared_strings.pool()) {}

  std::expected<sheet, workbook_error> read();

 private:
  step read_record(const biff_record& record);
  step read_number(const biff_record& record);
  step read_rk(const biff_record& record);
  step read_mulrk(const biff_record& record);
  step read_labelsst(const biff_record& record);
  step read_label(const biff_record& record);
  step read_boolerr(const biff_record& record);
  step read_formula(const biff_record& record);
  step read_formula_string(const biff_record& formula, cell_place place);
  step refuse_biff2_cell(const biff_record& record);

  // Row, column and format index, the start of every cell record.
  std::expected<cell_place, workbook_error> read_place(const biff_record& record,
                                                       byte_reader& reader);
  // Takes 32 bits so that callers can pass a column before narrowing it.
  step check_column(const biff_record& record, std::uint32_t column);
  // Turns sheet_builder's refusal of a position into an error.
  step placed(const biff_record& record, cell_place place, bool accepted);
  step set_error(const biff_record& record, cell_place place, std::uint8_t code);
  std::expected<std::string, std::string> inline_string(const biff_record& record,
                                                        byte_reader& reader);

  // Held by reference, so the globals must outlive the reader. The builder is also constructed on
  // their string pool.
  const xls_globals& globals_;
  biff_record_walker walker_;
  sheet_builder builder_;
};

// The common answer when a field read comes back empty because the record's data ran out.
workbook_error too_short(const biff_record& record) {
  return record_error(record, "shorter than its fields (" + std::to_string(record.data.size()) +
                                  " bytes)");
}

std::string at(cell_place place) { return "cell " + cell_reference(place.row, place.column); }

// Bit 1 says the upper 30 bits are a signed integer, otherwise they are the top bits of a double
// whose rest is zero; bit 0 asks for division by 100. 0x0000134B is integer 1234 with both flags,
// so 12.34; 0x3FF00000 is 1.0. The cast to a signed type before the shift keeps negative integers
// negative: 0xFFFFFFFE gives -1.
double rk_value(std::uint32_t rk) {
  double value = (rk & 0x02) != 0
                     ? static_cast<double>(static_cast<std::int32_t>(rk) >> 2)
                     : std::bit_cast<double>(std::uint64_t{rk & 0xFFFFFFFCu} << 32);
  if ((rk & 0x01) != 0) value /= 100;
  return value;
}

std::expected<sheet, workbook_error> sheet_reader::read() {
  auto first = walker_.next();
  if (!first) return std::unexpected(first.error());
  // The result has two layers: the outer one reports a walker error, the inner one is empty at the
  // end of the stream. Both must be tested before the record is used.
  if (!*first || (*first)->type != biff::bof)
    return std::unexpected(
        workbook_error{workbook_error::kind::corrupt, "no BOF record where the sheet should start"});
  byte_reader bof(first.value()->data);
  // The version is read to get past it; the test of `kind` below covers both fields.
  const auto version = bof.u16();
  const auto kind = version ? bof.u16() : std::nullopt;
  if (!kind) return std::unexpected(too_short(**first));
  if (*kind != worksheet_substream)
    return std::unexpected(record_error(**first, "the substream is not a worksheet"));

  // Charts embedded in the sheet bring their own BOF ... EOF; their
  // records are not cells of this sheet.
  std::size_t depth = 0;
  // For a sheet with one chart, the chart's BOF raises the depth to 1, its EOF brings it back to
  // 0, and the next EOF ends the loop. Zero is tested before the decrement, because an unsigned
  // depth would wrap.
  for (;;) {
    auto next = walker_.next();
    if (!next) return std::unexpected(next.error());
    if (!*next)
      return std::unexpected(
          workbook_error{workbook_error::kind::corrupt, "the sheet ends without an EOF record"});
    // Refers into `next`, so it holds for this turn of the loop only.
    const biff_record& record = **next;
    if (record.type == biff::bof) {
      ++depth;
    } else if (record.type == biff::eof) {
      if (depth == 0) break;
      --depth;
    } else if (depth == 0) {
      // Skipped at greater depth, where a chart's own number or label records would otherwise land
      // in the sheet as cells.
      if (auto done = read_record(record); !done) return std::unexpected(done.error());
    }
  }
  // `finish` can still refuse the sheet as a whole; its message has no single record to point at,
  // so it is reported without one.
  auto built = std::move(builder_).finish();
  if (!built) return std::unexpected(workbook_error{workbook_error::kind::corrupt, built.error()});
  return std::move(*built);
}

// Record types not listed are passed over without an error, so an unfamiliar record does not stop
// the sheet.
step sheet_reader::read_record(const biff_record& record) {
  switch (record.type) {
    case biff::number: return read_number(record);
    case biff::rk: return read_rk(record);
    case biff::mulrk: return read_mulrk(record);
    case biff::labelsst: return read_labelsst(record);
    case biff::label:
    case biff::rstring: return read_label(record);
    case biff::boolerr: return read_boolerr(record);
    case biff::formula:
    case biff::formula_biff3:
    case biff::formula_biff4: return read_formula(record);
    case biff::integer_biff2:
    case biff::number_biff2:
    case biff::label_biff2:
    case biff::boolerr_biff2: return refuse_biff2_cell(record);
    // BLANK and MULBLANK (and BIFF2's BLANK) carry formatting, not values;
    // a STRING that follows no text formula belongs to no cell.
    default: return {};
  }
}

step sheet_reader::refuse_biff2_cell(const biff_record& record) {
  // Their cell attributes take 3 bytes where a format index takes 2, and
  // a BIFF2 LABEL's bytes have no code page in a BIFF8 workbook: guessing
  // could only send wrong values, so the sheet is refused, not the cell dropped.
  std::string what = "the BIFF2 form of the record (" + biff::hex(record.type) + "), which " +
                     std::string(globals_.biff8 ? "BIFF8" : "BIFF5") + " sheets do not have";
  // The position only improves the message: when the record is too short to hold it, the error
  // names the record type alone.
  byte_reader reader(record.data);
  const auto row = reader.u16();
  const auto column = reader.u16();
  if (column) what = at({*row, *column}) + " is in " + what;
  return std::unexpected(record_error(record, what));
}

// Leaves `reader` just behind the 6 shared bytes, so each handler goes on with its own value. The
// format index is not returned, but it must be present.
std::expected<cell_place, workbook_error> sheet_reader::read_place(const biff_record& record,
                                                                   byte_reader& reader) {
  const auto row = reader.u16();
  const auto column = reader.u16();
  const auto format = reader.u16();
  if (!format) return std::unexpected(too_short(record));
  if (auto ok = check_column(record, *column); !ok) return std::unexpected(ok.error());
  return cell_place{*row, *column};
}

step sheet_reader::check_column(const biff_record& record, std::uint32_t column) {
  // Columns count from 0: 255 passes, 256 is refused.
  if (column >= column_count)
    return std::unexpected(record_error(record, "column " + std::to_string(column) +
                                                    " is past the 256 columns of the format"));
  return {};
}

step sheet_reader::placed(const biff_record& record, cell_place place, bool accepted) {
  if (!accepted) return std::unexpected(record_error(record, at(place) + " is out of range"));
  return {};
}

step sheet_reader::set_error(const biff_record& record, cell_place place, std::uint8_t code) {
  // An empty name means the code is not a known Excel error. Testing this first keeps such a code
  // out of the builder.
  if (excel_error_name(code).empty())
    return std::unexpected(
        record_error(record, at(place) + " holds unknown error code " + std::to_string(code)));
  return placed(record, place, builder_.set_error(place.row, place.column, code));
}

step sheet_reader::read_number(const biff_record& record) {
  byte_reader reader(record.data);
  auto place = read_place(record, reader);
  if (!place) return std::unexpected(place.error());
  const auto value = reader.f64();
  if (!value) return std::unexpected(too_short(record));
  return placed(record, *place, builder_.set_number(place->row, place->column, *value));
}

step sheet_reader::read_rk(const biff_record& record) {
  byte_reader reader(record.data);
  auto place = read_place(record, reader);
  if (!place) return std::unexpected(place.error());
  const auto rk = reader.u32();
  if (!rk) return std::unexpected(too_short(record));
  return placed(record, *place, builder_.set_number(place->row, place->column, rk_value(*rk)));
}

step sheet_reader::read_mulrk(const biff_record& record) {
  // row, first column, then (format, RK) pairs, then the last column.
  byte_reader reader(record.data);
  const auto row = reader.u16();
  const auto first = reader.u16();
  // Six bytes are fixed (row, first and last column) and each cell takes six more, so 12 is the
  // least for one cell and 18 means two. The lower bound also keeps the subtraction from wrapping
  // and `cells` at 1 or more.
  if (!first || record.data.size() < 6 + 6 || (record.data.size() - 6) % 6 != 0)
    return std::unexpected(record_error(
        record, "a length of " + std::to_string(record.data.size()) + " bytes fits no cell list"));
  const std::size_t cells = (record.data.size() - 6) / 6;
  // The last column is read from the end through a second reader, so the range can be checked
  // before a cell is stored.
  byte_reader tail(record.data.last(2));
  const auto last_column = tail.u16();
  if (!last_column) return std::unexpected(too_short(record));
  const std::uint32_t last = *last_column;
  // Two cells starting at column 3 must end at column 4. The sum is wider than 16 bits, so a first
  // column near 65535 cannot wrap round into a match.
  if (std::uint32_t{*first} + cells - 1 != last)
    return std::unexpected(record_error(record, "columns " + std::to_string(*first) + " to " +
                                                    std::to_string(last) + " do not match its " +
                                                    std::to_string(cells) + " cells"));
  // Checking the last column is enough: the first is not beyond it, and the narrowing cast in the
  // loop cannot lose bits.
  if (auto ok = check_column(record, last); !ok) return ok;
  for (std::size_t i = 0; i < cells; ++i) {
    // Steps over the pair's format index to its RK value.
    const auto rk = reader.skip(2) ? reader.u32() : std::nullopt;
    if (!rk) return std::unexpected(too_short(record));
    const cell_place place{*row, static_cast<std::uint16_t>(*first + i)};
    const double value = rk_value(*rk);
    if (auto ok = placed(record, place, builder_.set_number(place.row, place.column, value)); !ok)
      return ok;
  }
  return {};
}

step sheet_reader::read_labelsst(const biff_record& record) {
  byte_reader reader(record.data);
  auto place = read_place(record, reader);
  if (!place) return std::unexpected(place.error());
  const auto index = reader.u32();
  if (!index) return std::unexpected(too_short(record));
  // The record holds an index into the workbook's shared strings. The lookup result goes to
  // `set_pooled_text` as it is, which works because the builder was constructed on the pool of
  // this same table.
  const auto text = globals_.shared_strings.at(*index);
  if (!text)
    return std::unexpected(record_error(
        record, at(*place) + " refers to shared string " + std::to_string(*index) + " of " +
                    std::to_string(globals_.shared_strings.size())));
  return placed(record, *place, builder_.set_pooled_text(place->row, place->column, *text));
}

// `reader` must stand behind the cell's position, where the string's 16-bit count begins. Before
// BIFF8 the text is bytes in the workbook's code page, which must therefore be set whenever
// `biff8` is false. For BIFF8 the string is read from this record's data alone; CONTINUE records
// are not gathered here.
std::expected<std::string, std::string> sheet_reader::inline_string(const biff_record& record,
                                                                    byte_reader& reader) {
  if (!globals_.biff8) return read_byte_string(reader, biff_count::word, *globals_.codepage);
  biff_continued_reader rest({record.data.subspan(reader.position())});
  return read_biff8_string(rest, biff_count::word);
}

step sheet_reader::read_label(const biff_record& record) {
  // RSTRING is LABEL followed by formatting runs, which we do not need.
  byte_reader reader(record.data);
  auto place = read_place(record, reader);
  if (!place) return std::unexpected(place.error());
  // Reading stops at the string's end, so an RSTRING's runs are left unread and both record types
  // share this path.
  auto text = inline_string(record, reader);
  if (!text) return std::unexpected(record_error(record, at(*place) + ": " + text.error()));
  return placed(record, *place, builder_.set_text(place->row, place->column, *text));
}

step sheet_reader::read_boolerr(const biff_record& record) {
  byte_reader reader(record.data);
  auto place = read_place(record, reader);
  if (!place) return std::unexpected(place.error());
  // The value comes before the flag that says how to read it: 7 then 1 is error code 7, 1 then 0
  // is TRUE, and 2 then 0 is refused.
  const auto value = reader.u8();
  const auto is_error = value ? reader.u8() : std::nullopt;
  if (!is_error) return std::unexpected(too_short(record));
  if (*is_error == 1) return set_error(record, *place, *value);
  if (*is_error != 0 || *value > 1)
    return std::unexpected(record_error(record, at(*place) + " is neither a boolean nor an error"));
  return placed(record, *place, builder_.set_boolean(place->row, place->column, *value == 1));
}

// Takes the result stored with the formula and reads nothing of the expression behind it.
step sheet_reader::read_formula(const biff_record& record) {
  byte_reader reader(record.data);
  auto place = read_place(record, reader);
  if (!place) return std::unexpected(place.error());
  const auto result = reader.bytes(8);
  if (!result) return std::unexpected(too_short(record));
  const auto& bytes = *result;
  // A cached result that is not a number is marked by 0xFFFF in the top
  // two bytes, which no double in use has; its kind is in the first byte.
  if (bytes[6] != 0xFF || bytes[7] != 0xFF) {
    // The eight bytes are known to be there, so the read can be dereferenced unchecked.
    const double value = *byte_reader(bytes).f64();
    return placed(record, *place, builder_.set_number(place->row, place->column, value));
  }
  // Booleans and error codes sit in the third byte, `bytes[2]`; text is not in this record at all.
  switch (bytes[0]) {
    case 0: return read_formula_string(record, *place);
    case 1:
      if (bytes[2] > 1)
        return std::unexpected(record_error(record, at(*place) + " caches a boolean that is neither"));
      return placed(record, *place, builder_.set_boolean(place->row, place->column, bytes[2] == 1));
    case 2: return set_error(record, *place, bytes[2]);
    // An empty text is complete in itself: no STRING record is looked for, and the walker stays
    // where it is.
    case 3: return placed(record, *place, builder_.set_text(place->row, place->column, ""));
    default:
      return std::unexpected(record_error(
          record, at(*place) + " caches a result of unknown kind " + std::to_string(bytes[0])));
  }
}

// Moves the shared walker past what it reads, so `read` does not see the STRING record again.
step sheet_reader::read_formula_string(const biff_record& formula, cell_place place) {
  // The text comes in the STRING record after the formula and after the
  // shared, array or table formula record that may stand between them.
  while (walker_.next_if(biff::shrfmla) || walker_.next_if(biff::array) ||
         walker_.next_if(biff::table)) {
  }
  // Taken only if it is the very next record; a STRING further on is not searched for, since it
  // could belong to another formula.
  const auto record = walker_.next_if(biff::string);
  if (!record)
    return std::unexpected(
        record_error(formula, at(place) + " caches text, but no STRING record follows"));
  std::expected<std::string, std::string> text;
  // A long BIFF8 text may run on into CONTINUE records, so these are gathered with the STRING
  // record before decoding. The older form is decoded from the one record.
  if (globals_.biff8) {
    biff_continued_reader reader(walker_.with_continues(*record));
    text = read_biff8_string(reader, biff_count::word);
  } else {
    byte_reader reader(record->data);
    text = read_byte_string(reader, biff_count::word, *globals_.codepage);
  }
  // From here on errors point at the STRING record, where the text lies, while a missing one is
  // reported against the formula.
  if (!text) return std::unexpected(record_error(*record, at(place) + ": " + text.error()));
  return placed(*record, place, builder_.set_text(place.row, place.column, *text));
}

}  // namespace

// `stream` must be the one that `entry.offset` counts in, since the walker starts at that offset.
std::expected<sheet, workbook_error> read_xls_sheet(std::span<const std::uint8_t> stream,
                                                    const xls_globals& globals,
                                                    const xls_sheet_entry& entry) {
  return sheet_reader(stream, globals, entry).read();
}
