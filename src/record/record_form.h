// One data row of the export becomes the form of one record creation
// request. Nothing here sends or prints.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "common/api_form.h"
#include "common/cell_value.h"
#include "record/line_cell.h"

// The export's six columns, in order.
enum class column : std::size_t { host = 0, type = 1, ttl = 2, value = 3, priority = 4, line = 5 };

// The row's cell in `at`, or an empty cell when the row is shorter.
const cell_value& cell_at(const std::vector<cell_value>& row, column at);

struct record_form {
  api_form xls_data;  // the ten fields, all present even when empty
  line_choice line;
};

// The form for `row_value` (missing cells count as empty; cells after the
// sixth are ignored), with the credential and domain exactly as given on
// the command line.
record_form build_record_form(const std::vector<cell_value>& row_value, std::string_view login_token,
                              std::string_view domain_name);

// The same form written into `record`, which may hold another row's form:
// its fields are overwritten in place, so a loop over many rows reuses
// their room.
void fill_record_form(record_form& record, const std::vector<cell_value>& row_value, std::string_view login_token,
                      std::string_view domain_name);
