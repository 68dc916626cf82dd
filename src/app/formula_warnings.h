// The warnings for formula cells that a workbook holds without a cached
// result (formulas never calculated, as some writers store them): such a
// cell reads, and is sent, as an empty cell, and the person is told where
// it is before anything goes out.
#pragma once

#include <string>
#include <vector>

#include "workbook/workbook.h"

// One line per such cell of `page`, in row and then column order, naming
// the sheet, the row as a spreadsheet numbers it and the column by its
// letters, e.g. "警告: 工作表“记录”第5行C列的公式没有缓存的结果，按空单元格发送".
std::vector<std::string> formula_warnings(const sheet& page);

// The same for every sheet of `book`, in workbook order.
std::vector<std::string> formula_warnings(const workbook& book);
