// Writes small .xlsx exports for whole-run tests, through Debian's
// libxlsxwriter, so each test makes exactly the workbook it needs.
#pragma once

#include <string>
#include <vector>

#include "common/cell_value.h"

struct sheet_rows {
  std::string name;
  std::vector<std::vector<cell_value>> rows;  // empty cells are left out
};

// The export's header row.
std::vector<cell_value> export_header();

// One record row: host, type, TTL, value, priority, line.
std::vector<cell_value> record_row(cell_value host, cell_value type, cell_value ttl, cell_value value,
                                   cell_value priority, cell_value line);

// Writes the sheets to a new file under the test's temporary directory and
// returns its path; fails the test when libxlsxwriter cannot.
std::string write_xlsx(const std::string& file_name, const std::vector<sheet_rows>& sheets);
