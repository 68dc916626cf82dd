// One data row of the export becomes one record creation request.
#pragma once

#include <string_view>
#include <vector>

#include "api/send.h"
#include "common/api_form.h"
#include "common/cell_value.h"
#include "record/line_cell.h"

struct record_form {
  api_form xls_data;  // the ten fields, all present even when empty
  line_choice line;
};

// The form for `row_value` (at least six cells; later cells are ignored),
// with the credential and domain exactly as given on the command line.
record_form build_record_form(const std::vector<cell_value>& row_value, std::string_view login_token,
                              std::string_view domain_name);

// The same form written into `record`, which may hold another row's form:
// its fields are overwritten in place, so a loop over many rows reuses
// their room.
void fill_record_form(record_form& record, const std::vector<cell_value>& row_value, std::string_view login_token,
                      std::string_view domain_name);

// The warning shown when a line cell is neither a line ID nor a line name.
std::string unreadable_line_warning(const cell_value& line_cell, row_origin origin);

// Builds the row's form, warns when its line cell could not be read, sends
// it and prints the reply.
send_outcome message_handle(const std::vector<cell_value>& row_value, std::string_view login_token,
                            std::string_view domain_name, const https_client& client, row_origin origin);
