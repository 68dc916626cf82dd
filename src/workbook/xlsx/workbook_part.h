// The workbook part of an .xlsx package (usually xl/workbook.xml): the
// sheets it lists, in order, with their names and relationship ids, and
// its date system. Finding the sheets' parts is the reader's.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "workbook/workbook.h"
#include "workbook/xlsx/zip_container.h"

struct listed_sheet {
  std::string name;  // UTF-8, escapes decoded
  std::string relationship_id;
};

struct workbook_part {
  std::vector<listed_sheet> sheets;  // as <sheets> lists them
  bool date1904 = false;
};

// The contents of `part`; corrupt when it is malformed or a <sheet> lacks
// its name. A sheet without an r:id (an old macro or module sheet without
// a part) is listed with an empty relationship_id.
std::expected<workbook_part, workbook_error> read_workbook_part(zip_container& package, const std::string& part);
