/*
 * Refuses every workbook as unsupported, without looking at its bytes.
 */
#include "workbook/workbook.h"

workbook_result read_xlsx(std::span<const std::uint8_t>) {
  return std::unexpected(workbook_error{workbook_error::kind::unsupported, ".xlsx is not read yet"});
}
