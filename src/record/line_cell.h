// Reading the line cell of a data row: the export writes a numeric line ID
// there, and the service takes a line name.
#pragma once

#include <string>
#include <string_view>

#include "common/cell_value.h"

struct line_choice {
  std::string_view name;  // the record_line to send
  // True when the cell held something that is neither a line ID nor a line
  // name; the record then goes out on the default line and the person is
  // told so.
  bool unreadable = false;
  // True when the default line comes from the table having no line for
  // the cell (an unknown ID, an empty or unreadable cell) rather than from
  // ID 1 or the name itself.
  bool fell_back = false;
};

// The line for the content of a line cell:
// - a number: its integer part (2.9 gives 2, -1.5 gives -1), through the table;
// - text: a whole decimal number with an optional sign, white space around
//   it allowed, through the table; or exactly one of the table's names;
// - a boolean: 1 or 0, through the table;
// - empty, or empty text: the default line.
// Anything else (other text, an error cell, a number outside the integer
// range) gives the default line and unreadable.
line_choice line_for_cell(const cell_value& cell);

// The cell as a person would see it in a spreadsheet, for messages.
std::string cell_display(const cell_value& cell);
