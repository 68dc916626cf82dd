/*
 * Turns one data row into a form and sends it. fill_record_form maps the columns to fields,
 * build_record_form does the same into a fresh form, and message_handle adds the warning and the
 * request.
 */
#include "record/message_handle.h"

#include "common/print_gbk.h"
#include "record/cell_text.h"

namespace {

enum column : std::size_t { host = 0, type = 1, ttl = 2, value = 3, priority = 4, line = 5 };

// An index past the end of a short row gives a shared empty cell, which is static so that the
// reference returned stays valid.
const cell_value& cell_at(const std::vector<cell_value>& row, std::size_t index) {
  static const cell_value empty;
  return index < row.size() ? row[index] : empty;
}

}  // namespace

void fill_record_form(record_form& record, const std::vector<cell_value>& row_value, std::string_view login_token,
                      std::string_view domain_name) {
  record.line = line_for_cell(cell_at(row_value, line));
  api_form& form = record.xls_data;
  // Each call writes all ten fields, even those with empty text, so a reused form keeps no field
  // value from the row before.
  form.reserve(10);
  form.set("login_token", login_token);
  form.set("domain", domain_name);
  assign_cell_text(form.field("sub_domain"), cell_at(row_value, host));
  assign_cell_text(form.field("record_type"), cell_at(row_value, type));
  form.set("record_line", record.line.name);
  assign_cell_text(form.field("value"), cell_at(row_value, value));
  assign_cell_text(form.field("mx"), cell_at(row_value, priority));
  assign_cell_text(form.field("ttl"), cell_at(row_value, ttl));
  form.set("format", "json");
  form.set("lang", "en");
}

record_form build_record_form(const std::vector<cell_value>& row_value, std::string_view login_token,
                              std::string_view domain_name) {
  record_form record;
  fill_record_form(record, row_value, login_token, domain_name);
  return record;
}

std::string unreadable_line_warning(const cell_value& line_cell, row_origin origin) {
  return "警告: " + row_place(origin) + "的线路“" + cell_display(line_cell) + "”不是线路ID，这条记录按“默认”线路发送";
}

send_outcome message_handle(const std::vector<cell_value>& row_value, std::string_view login_token,
                            std::string_view domain_name, const https_client& client, row_origin origin) {
  const record_form record = build_record_form(row_value, login_token, domain_name);
  // The warning does not stop the record. An unknown but readable ID, such as 999, also goes out
  // on the default line, but without a warning.
  if (record.line.unreadable) print_gbk(unreadable_line_warning(cell_at(row_value, line), origin));
  return send_record(record.xls_data, client, origin);
}
