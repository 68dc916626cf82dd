/*
 * Walks the sheets in order and stops at the first that is empty or whose header is refused, so
 * later sheets go unreported.
 */
#include "app/workbook_check.h"

#include "app/header_check.h"
#include "app/texts.h"
#include "common/print_gbk.h"

bool check_workbook(const workbook& book) {
  for (const sheet& current : book.sheets) {
    // Tested first, because row 0 is read next.
    if (current.row_count() == 0) {
      print_gbk(header_message);
      print_gbk(empty_sheet_reason(current.name()));
      return false;
    }
    sheet_row_reader rows(current);
    const std::vector<cell_value>& xls_title = rows.row(0);
    if (check_if_orvik(xls_title) != 1) {
      print_gbk(wrong_header_reason(current.name(), xls_title));
      return false;
    }
  }
  return true;
}
