// The compound-file container where libgsf is not linked (the Windows
// build, until the compound-file reader of its own replaces libgsf): .xls
// files are refused with a clear word instead of failing the link.
#include "workbook/xls/ole_container.h"

std::expected<std::vector<std::uint8_t>, workbook_error> read_workbook_stream(std::span<const std::uint8_t>) {
  return std::unexpected(workbook_error{workbook_error::kind::unsupported, "this build cannot read .xls files yet"});
}
