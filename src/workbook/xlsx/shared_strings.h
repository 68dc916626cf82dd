// The shared string table of an .xlsx workbook (xl/sharedStrings.xml),
// read as a stream into a string_pool. Cells look strings up by index;
// what a cell does with a missing one is the sheet reader's.
#pragma once

#include <expected>
#include <string>

#include "workbook/string_pool.h"
#include "workbook/workbook.h"
#include "workbook/xlsx/zip_container.h"

// The table in `part`; corrupt when the part is malformed.
std::expected<string_pool, workbook_error> read_shared_strings(zip_container& package, const std::string& part);
