#include "workbook/workbook.h"

// Legacy workbooks are refused until the BIFF reader lands.
workbook_result read_xls(std::span<const std::uint8_t>) {
  return std::unexpected(workbook_error{workbook_error::kind::unsupported,
                                        "legacy .xls workbooks are not read yet"});
}
