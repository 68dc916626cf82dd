// Reads one worksheet substream of a BIFF5/7 or BIFF8 stream into a sheet:
// the cell records (numbers, RK and MULRK, shared and inline strings,
// booleans and errors, formulas by their cached result under any of the
// FORMULA ids BIFF3 to BIFF8 used). Blank cells and DIMENSIONS carry no
// values and are passed over; a record that holds a value and is not read
// (BIFF2's cell records) fails the sheet, naming it. The used range is
// sheet_builder's to work out, as for .xlsx.
#pragma once

#include <cstdint>
#include <expected>
#include <span>

#include "workbook/sheet.h"
#include "workbook/workbook.h"
#include "workbook/xls/globals.h"

// The sheet whose substream starts at `entry.offset`; corrupt when a
// record fails a check or the substream has no EOF.
std::expected<sheet, workbook_error> read_xls_sheet(std::span<const std::uint8_t> stream,
                                                    const xls_globals& globals,
                                                    const xls_sheet_entry& entry);
