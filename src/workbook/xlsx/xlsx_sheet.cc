// The worksheet part streamed into a sheet_builder, one <c> at a time;
// the used range and the padding are the builder's.
#include "workbook/xlsx/xlsx_sheet.h"

#include <charconv>

#include "common/excel_errors.h"
#include "workbook/xlsx/cell_reference.h"
#include "workbook/xlsx/xlsx_cell_value.h"
#include "workbook/xlsx/fault.h"
#include "workbook/xlsx/text.h"
#include "workbook/xlsx/xml_stream.h"

namespace {

// Depths of the elements that matter: worksheet / sheetData / row / c / (v | is | f).
constexpr int sheet_data_depth = 2;
constexpr int row_depth = 3;
constexpr int cell_depth = 4;
// Also the base for inline strings: a <t> directly inside <is> stands at depth 6 and reaches the
// collector as depth 1.
constexpr int value_depth = 5;

// The t attribute of a cell, read once when the cell starts.
enum class cell_type { number, shared_string, inline_string, formula_string, boolean, error, date, unknown };

// Matches exactly, case included. An unknown type is no error yet: finish_cell reports it with the
// cell's position. A cell without the attribute does not come here, as start_cell makes it a
// number.
cell_type type_of(std::string_view t) {
  if (t == "n") return cell_type::number;
  if (t == "s") return cell_type::shared_string;
  if (t == "inlineStr") return cell_type::inline_string;
  if (t == "str") return cell_type::formula_string;
  if (t == "b") return cell_type::boolean;
  if (t == "e") return cell_type::error;
  if (t == "d") return cell_type::date;
  return cell_type::unknown;
}

// Tracks its place by depth_ and nested flags: a <row> counts only inside <sheetData>, a <c> only
// inside a row, a <v>, <is> or <f> only inside a cell. A cell's type arrives with its start and
// its text later, in pieces, so both are kept until the cell ends and finish_cell stores the
// result.
class worksheet_handler final : public xml_handler {
 public:
  worksheet_handler(std::string name, const worksheet_context& context)
      : builder(std::move(name), context.strings.pool()), context_(context) {}

  // Public so that read_worksheet can move it out and finish it after the parse.
  sheet_builder builder;

  result on_start(std::string_view ns, std::string_view name, std::span<const xml_attribute> attributes) override {
    // Counts foreign and ignored elements too, since on_end lowers the depth for every element
    // that closes.
    ++depth_;
    const bool ours = is_spreadsheetml(ns);
    if (depth_ == 1 && (!ours || name != "worksheet")) return std::unexpected("the root element is not <worksheet>");
    // Tested before the namespace, so the collector also sees foreign elements inside <is> and its
    // starts pair up with the ends that on_end passes on.
    if (in_inline_ && depth_ > value_depth) {
      inline_.start(depth_ - value_depth, ns, name);
      return {};
    }
    if (!ours) return {};
    if (depth_ == sheet_data_depth && name == "sheetData") in_sheet_data_ = true;
    else if (depth_ == row_depth && in_sheet_data_ && name == "row") return start_row(attributes);
    else if (depth_ == cell_depth && in_row_ && name == "c") return start_cell(attributes);
    else if (depth_ == value_depth && in_cell_ && name == "v") return start_value();
    else if (depth_ == value_depth && in_cell_ && name == "is") in_inline_ = has_inline_ = true;
    else if (depth_ == value_depth && in_cell_ && name == "f") has_formula_ = true;
    return {};
  }

  // No name arrives here, so depth and flags tell what is closing. Clearing a flag at the end of
  // some other element of the same depth is harmless: siblings do not overlap, so the flag is
  // already false.
  result on_end() override {
    result done;
    if (in_inline_ && depth_ > value_depth) inline_.end(depth_ - value_depth);
    else if (depth_ == value_depth) in_value_ = in_inline_ = false;
    else if (depth_ == cell_depth && in_cell_) done = finish_cell();
    else if (depth_ == row_depth) in_row_ = false;
    else if (depth_ == sheet_data_depth) in_sheet_data_ = false;
    // Lowered last, because the tests above need the depth of the element that is closing.
    --depth_;
    return done;
  }

  result on_text(std::string_view text) override {
    if (in_value_) value_ += text;
    else if (in_inline_) inline_.text(text);
    // Checked after every piece, so an endless text stops the parse early instead of piling up
    // until the cell ends.
    if (value_.size() > max_cell_text_bytes || inline_.size() > max_cell_text_bytes)
      return std::unexpected("cell " + cell_reference(row_, column_) + ": more text than a cell holds");
    return {};
  }

 private:
  result start_row(std::span<const xml_attribute> attributes) {
    // Rows are counted from 0 here and from 1 in messages. A row without a number follows the one
    // before it, or is the first row of the sheet if none came before.
    if (const auto number = find_attribute(attributes, "", "r")) {
      const auto row = parse_row_number(*number);
      if (!row) return std::unexpected("row number " + quoted(*number) + " is malformed or out of range");
      row_ = *row;
    } else if (seen_row_) {
      // max_row is itself a valid row, so the test must come before the increment.
      if (row_ == sheet_builder::max_row) return std::unexpected("a row without a number follows the last row");
      ++row_;
    } else {
      row_ = 0;
    }
    seen_row_ = in_row_ = true;
    // Each row starts over, so a first cell without a reference lands in column 0.
    next_column_ = 0;
    return {};
  }

  result start_cell(std::span<const xml_attribute> attributes) {
    if (const auto reference = find_attribute(attributes, "", "r")) {
      const auto position = parse_cell_reference(*reference);
      if (!position) return std::unexpected("cell reference " + quoted(*reference) + " is malformed");
      // A cell must lie in the row that holds it: "C7" inside row 3 is an error, not a cell stored
      // elsewhere.
      if (position->row != row_)
        return std::unexpected("cell " + std::string(*reference) + ": outside its row " + std::to_string(row_ + 1));
      column_ = position->column;
    } else {
      // After a cell in the last column next_column_ is max_column + 1. That is fine unless
      // another cell without a reference follows.
      if (next_column_ > sheet_builder::max_column)
        return std::unexpected("a cell without a reference follows the last column of row " + std::to_string(row_ + 1));
      column_ = next_column_;
    }
    // An explicit reference moves the count as well: after D3 a cell without one is E3.
    next_column_ = column_ + 1;
    const auto type = find_attribute(attributes, "", "t");
    type_ = type ? type_of(*type) : cell_type::number;
    // Copied because the message is built when the cell ends, and attribute views do not last
    // beyond the start of the next element.
    if (type_ == cell_type::unknown) unknown_type_.assign(*type);
    value_.clear();
    has_value_ = has_inline_ = has_formula_ = false;
    // The result is dropped on purpose: a cell of another type may have held an <is> that
    // finish_cell did not take.
    inline_.take();
    in_cell_ = true;
    return {};
  }

  result start_value() {
    // on_text only appends, so without this check <v>1</v><v>2</v> would read as 12.
    if (has_value_) return std::unexpected("cell " + cell_reference(row_, column_) + ": more than one <v>");
    in_value_ = has_value_ = true;
    return {};
  }

  result finish_cell() {
    in_cell_ = false;
    // Named only when something is wrong: building it for every cell costs
    // a tenth of the reading time.
    const auto cell = [this] { return "cell " + cell_reference(row_, column_) + ": "; };
    bool stored = true;
    // A formula's cached text may stand in <v> of a cell typed as an inline
    // string, as in one typed str.
    if (type_ == cell_type::inline_string || type_ == cell_type::formula_string) {
      // In an inlineStr cell <is> wins over <v>; in a str cell <is> is ignored. An empty <v> still
      // stores an empty text here, unlike in a number cell.
      if (has_inline_ && type_ == cell_type::inline_string) stored = builder.set_text(row_, column_, inline_.take());
      else if (has_value_) stored = builder.set_text(row_, column_, decode_xstring(value_));
      else return without_value();
      return stored ? result() : std::unexpected(cell() + "the text is too long");
    }
    // Comes before the test for an empty value, so even a cell without content fails if its type
    // is unknown.
    if (type_ == cell_type::unknown) return std::unexpected(cell() + "unknown cell type " + quoted(unknown_type_));
    // No <v>, or an empty one: the cell only carries formatting. A shared
    // string's <v> is an index, though, and an empty one names no string.
    if (value_.empty() && !(type_ == cell_type::shared_string && has_value_)) return without_value();
    switch (type_) {
      case cell_type::number: {
        const auto number = parse_number(value_);
        if (!number) return std::unexpected(cell() + quoted(value_) + " is not a number");
        stored = builder.set_number(row_, column_, *number);
        break;
      }
      case cell_type::shared_string: {
        const auto text = shared_string(value_);
        if (!text) return std::unexpected(cell() + text.error());
        // The text comes from the table whose pool the builder was constructed with.
        stored = builder.set_pooled_text(row_, column_, *text);
        break;
      }
      case cell_type::boolean: {
        // Stricter than an XML attribute: "true" is refused here.
        const auto value = parse_cell_boolean(value_);
        if (!value) return std::unexpected(cell() + "boolean " + quoted(value_) + " is not 0 or 1");
        stored = builder.set_boolean(row_, column_, *value);
        break;
      }
      case cell_type::error: {
        const auto code = excel_error_code(value_);
        if (!code) return std::unexpected(cell() + "unknown error value " + quoted(value_));
        stored = builder.set_error(row_, column_, *code);
        break;
      }
      case cell_type::date: {
        // A date is stored as a plain number: 2024-01-01 becomes 45292, or 43830 with date1904.
        const auto serial = iso_date_serial(value_, context_.date1904);
        if (!serial) return std::unexpected(cell() + "date " + quoted(value_) + " is malformed or outside Excel's dates");
        stored = builder.set_number(row_, column_, *serial);
        break;
      }
      // Text and unknown types have returned above; they are listed so that the switch names every
      // enumerator.
      case cell_type::inline_string:
      case cell_type::formula_string:
      case cell_type::unknown:
        break;
    }
    if (!stored) return std::unexpected(cell() + "the text is too long");
    return {};
  }

  // A cell that stores nothing: formatting only, or a formula that was
  // never calculated, which the sheet lists.
  result without_value() {
    // The builder is called only for a formula; a cell with formatting alone succeeds and leaves
    // no trace.
    if (has_formula_ && !builder.set_formula_without_result(row_, column_))
      return std::unexpected("cell " + cell_reference(row_, column_) + " is out of range");
    return {};
  }

  std::expected<std::string_view, std::string> shared_string(std::string_view index_text) const {
    std::size_t index = 0;
    const char* end = index_text.data() + index_text.size();
    const auto [stop, error] = std::from_chars(index_text.data(), end, index);
    // The whole text must be an unsigned number: an empty text, "-1", "3x" and an index too large
    // for size_t all end here.
    if (error != std::errc() || stop != end)
      return std::unexpected("shared string index " + quoted(index_text) + " is not a number");
    const auto text = context_.strings.at(index);
    if (!text)
      return std::unexpected("shared string " + std::string(index_text) + " does not exist (the table has " +
                             std::to_string(context_.strings.size()) + ")");
    return *text;
  }

  // Held by reference, so the context must outlive the handler.
  const worksheet_context& context_;
  int depth_ = 0;
  bool in_sheet_data_ = false;
  bool in_row_ = false;
  bool in_cell_ = false;
  bool in_value_ = false;
  bool in_inline_ = false;
  bool seen_row_ = false;
  // Kept from one row to the next, as a row without a number counts on from it.
  std::uint32_t row_ = 0;
  std::uint32_t column_ = 0;
  std::uint32_t next_column_ = 0;
  cell_type type_ = cell_type::number;
  std::string unknown_type_;  // the t attribute, for the message, when it names no type
  // The raw text of <v>; only the string types decode its escapes, in finish_cell.
  std::string value_;
  // Tells an empty <v> from a missing one, which value_ alone cannot.
  bool has_value_ = false;
  bool has_inline_ = false;
  bool has_formula_ = false;
  rich_text_collector inline_;
};

}  // namespace

std::expected<sheet, workbook_error> read_worksheet(zip_container& package, const std::string& part,
                                                    std::string name, const worksheet_context& context) {
  worksheet_handler handler(std::move(name), context);
  // A failed parse returns before the builder is finished, so no partly read sheet gets out.
  if (auto parsed = parse_xml_part(package, part, handler); !parsed) return std::unexpected(parsed.error());
  auto built = std::move(handler.builder).finish();
  // The builder's error does not name the part, so it is added here; errors from the parse are
  // passed on as they are.
  if (!built) return std::unexpected(part_fault(workbook_error::kind::corrupt, part, built.error()));
  return std::move(*built);
}
