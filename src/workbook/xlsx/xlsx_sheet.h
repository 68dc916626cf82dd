// Reads one worksheet part of an .xlsx package, streamed, into a sheet:
// each <c> of <sheetData> at its position with its typed value. The shared
// strings and the date system come from the workbook; the used range and
// the padding of rows are sheet_builder's.
#pragma once

#include <expected>
#include <string>

#include "workbook/sheet.h"
#include "workbook/workbook.h"
#include "workbook/xlsx/shared_strings.h"
#include "workbook/xlsx/zip_container.h"

struct worksheet_context {
  const string_pool& strings;
  bool date1904;
};

// The sheet `name` held in `part`; corrupt (naming the part and the cell)
// when a reference, a value or the XML is bad, or a cell is given twice.
std::expected<sheet, workbook_error> read_worksheet(zip_container& package, const std::string& part,
                                                    std::string name, const worksheet_context& context);
