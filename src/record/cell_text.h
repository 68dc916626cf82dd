// The text that a form field carries for one cell of the export.
#pragma once

#include <string>

#include "common/cell_value.h"

// Empty cells give "", text is kept as it is, numbers are written with 12
// significant digits and always show a fractional part (600 gives "600.0",
// 0.00001 gives "1e-05"), booleans give "1" or "0" and error cells their
// numeric code.
std::string cell_text(const cell_value& cell);

// Sets `out` to cell_text(cell), reusing the room `out` has.
void assign_cell_text(std::string& out, const cell_value& cell);

// A number as cell_text writes it.
std::string number_text(double value);
