// What every workbook fuzz target asks of a reader's result, beyond not
// crashing: an error's detail is plain ASCII, and a sheet that opened
// keeps the promises of sheet.h for the rows the run reads first and last.
// A broken promise aborts, so libFuzzer keeps the input.
#pragma once

#include <expected>

#include "workbook/sheet.h"
#include "workbook/workbook.h"

void check_error(const workbook_error& error);

// The header row, the first data row, the last row and the row past the
// end: enough to reach the row accessors without walking a sheet whose
// one value sits a million rows down.
void check_sheet(const sheet& read);

void check_workbook(const workbook_result& result);
