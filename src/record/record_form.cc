/*
 * Turns one spreadsheet row into the form of one request. build_record_form hands a new record to
 * fill_record_form, which reads the row's cells through cell_at, so a short row needs no checks
 * here.
 */
#include "record/record_form.h"

#include "record/cell_text.h"

const cell_value& cell_at(const std::vector<cell_value>& row, column at) {
  // Static, because the function returns a reference and the empty cell has to outlive the call.
  static const cell_value empty;
  const auto index = static_cast<std::size_t>(at);
  return index < row.size() ? row[index] : empty;
}

void fill_record_form(record_form& record, const std::vector<cell_value>& row_value, std::string_view login_token,
                      std::string_view domain_name) {
  // Resolved before the form is filled, since record_line sends the resolved name, not the cell's
  // own text: a cell of 2.0 is sent as 电信.
  record.line = line_for_cell(cell_at(row_value, column::line));
  api_form& form = record.xls_data;
  form.reserve(10);
  form.set("login_token", login_token);
  form.set("domain", domain_name);
  assign_cell_text(form.field("sub_domain"), cell_at(row_value, column::host));
  assign_cell_text(form.field("record_type"), cell_at(row_value, column::type));
  form.set("record_line", record.line.name);
  assign_cell_text(form.field("value"), cell_at(row_value, column::value));
  assign_cell_text(form.field("mx"), cell_at(row_value, column::priority));
  assign_cell_text(form.field("ttl"), cell_at(row_value, column::ttl));
  form.set("format", "json");
  form.set("lang", "en");
}

record_form build_record_form(const std::vector<cell_value>& row_value, std::string_view login_token,
                              std::string_view domain_name) {
  record_form record;
  fill_record_form(record, row_value, login_token, domain_name);
  return record;
}
