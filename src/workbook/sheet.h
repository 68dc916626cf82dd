// One worksheet as read: its name and its cells, stored compactly. Both
// format readers fill a sheet through sheet_builder, so the used range,
// the padding of rows and what counts as a value are the same for both.
#pragma once

#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/cell_value.h"

// A zero-based row and column.
struct cell_location {
  std::uint32_t row;
  std::uint32_t column;
  friend bool operator==(const cell_location&, const cell_location&) = default;
};

class sheet {
 public:
  const std::string& name() const { return name_; }

  // Rows run from 0 to row_count() - 1; the last of them holds a value.
  std::uint32_t row_count() const { return row_count_; }

  // One past the last column that holds a value in any row.
  std::uint32_t width() const { return width_; }

  // Row `row` padded with empty cells to width(); an empty list past the
  // end of the sheet.
  std::vector<cell_value> row(std::uint32_t row) const;

  // The formula cells stored without a cached result (never calculated),
  // which read as empty, in row and then column order; anywhere on the
  // sheet, in the used range or not.
  const std::vector<cell_location>& formulas_without_result() const { return formulas_without_result_; }

 private:
  friend class sheet_builder;
  friend class sheet_row_reader;

  // shared_text lies in the workbook's shared string pool, text in the
  // sheet's own.
  enum class kind : std::uint8_t { text, shared_text, number, boolean, error };
  struct stored_cell {
    std::uint32_t row;
    std::uint32_t column;
    kind what;
    std::uint8_t small;  // boolean value or error code
    std::uint32_t text_length;
    union {
      double number;
      std::uint64_t text_offset;
    };
  };

  std::string name_;
  std::uint32_t row_count_ = 0;
  std::uint32_t width_ = 0;
  // Sorted by row, then column. Blocks, not one array: growing never holds
  // two copies of a large sheet's cells.
  std::deque<stored_cell> cells_;
  std::string text_pool_;
  // The workbook's shared strings, which most text cells refer to rather
  // than copy: for a big export they are most of the text it holds.
  std::shared_ptr<const std::string> shared_pool_;
  std::vector<cell_location> formulas_without_result_;
};

// Reads the rows of a sheet into one list of cells that each row reuses,
// so that a walk over every row neither searches the sheet nor allocates
// for each row. Fastest when rows are read in increasing order; any order
// gives the same cells as sheet::row.
class sheet_row_reader {
 public:
  explicit sheet_row_reader(const sheet& rows);

  // Row `row` as sheet::row gives it, valid until the next call.
  const std::vector<cell_value>& row(std::uint32_t row);

  // The same, written into `values`.
  void read(std::uint32_t row, std::vector<cell_value>& values);

 private:
  const sheet& sheet_;
  std::vector<cell_value> values_;
  std::size_t next_ = 0;          // the first cell past the last row read
  std::uint32_t next_row_ = 0;    // the row after the last one read
};

// Collects cells in any order and turns them into a sheet. A cell that is
// set twice makes finish() fail. Blank (formatting-only) cells are simply
// not set. Text cells with empty text are kept as text but, like blank
// cells, do not extend the used range.
class sheet_builder {
 public:
  // Largest row and column index a cell may have (Excel 2007+: 1,048,576
  // rows, 16,384 columns). Readers check their own format's limits first.
  static constexpr std::uint32_t max_row = 1'048'575;
  static constexpr std::uint32_t max_column = 16'383;

  // `shared_pool`: the workbook's shared strings, which set_pooled_text
  // can refer to.
  explicit sheet_builder(std::string name, std::shared_ptr<const std::string> shared_pool = {});

  // Each returns false when the position is past the limits above.
  bool set_text(std::uint32_t row, std::uint32_t column, std::string_view text);
  // The same for text that lies in the shared pool, which is then kept as a
  // reference into it; text from anywhere else is copied as by set_text.
  bool set_pooled_text(std::uint32_t row, std::uint32_t column, std::string_view text);
  bool set_number(std::uint32_t row, std::uint32_t column, double value);
  bool set_boolean(std::uint32_t row, std::uint32_t column, bool value);
  bool set_error(std::uint32_t row, std::uint32_t column, std::uint8_t code);
  // A formula cell that holds no cached result: it stays empty and is
  // listed in formulas_without_result(). Setting it as well is a cell given twice.
  bool set_formula_without_result(std::uint32_t row, std::uint32_t column);

  // The sheet, or a message naming the first cell that was set twice.
  std::expected<sheet, std::string> finish() &&;

 private:
  bool add(std::uint32_t row, std::uint32_t column, sheet::stored_cell cell);

  sheet sheet_;
  bool sorted_ = true;
};

// "A1"-style name of a zero-based position, for messages.
std::string cell_reference(std::uint32_t row, std::uint32_t column);
