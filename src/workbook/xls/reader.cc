// The legacy workbook reader: the OLE2 container (ole_container.h), then
// the workbook globals (globals.h), then each worksheet (xls_sheet.h).
// What a file is, and why one that is no compound file is refused, is
// format.h's.
#include <algorithm>
#include <vector>

#include "workbook/xls/biff_records.h"
#include "workbook/xls/ole_container.h"
#include "workbook/format.h"
#include "workbook/workbook.h"
#include "workbook/xls/globals.h"
#include "workbook/xls/xls_sheet.h"

namespace {

// Messages are ASCII, so a sheet is named by its place, and by its name
// only when that is ASCII too.
std::string sheet_label(std::size_t index, const std::string& name) {
  std::string label = "sheet " + std::to_string(index + 1);
  if (std::ranges::all_of(name, [](char c) { return c >= 0x20 && c <= 0x7E; }))
    label += " \"" + name + "\"";
  return label;
}

}  // namespace

workbook_result read_xls(std::span<const std::uint8_t> bytes) {
  if (format_of(bytes) != workbook_format::xls) return std::unexpected(refusal_of_other(bytes));
  auto stream = read_workbook_stream(bytes);
  if (!stream) return std::unexpected(stream.error());
  return read_xls_stream(*stream);
}

workbook_result read_xls_stream(std::span<const std::uint8_t> workbook_stream) {
  const auto* const stream = &workbook_stream;
  auto globals = read_xls_globals(*stream);
  if (!globals) return std::unexpected(globals.error());
  // Each sheet's substream ends before the next one starts. A sheet is
  // read only up to that start: sheets that begin inside one another
  // would otherwise walk the same records again each, quadratic in the
  // stream, and one read that runs into the next sheet is refused.
  std::vector<std::uint32_t> starts;
  for (const auto& entry : globals->sheets) starts.push_back(entry.offset);
  std::ranges::sort(starts);
  workbook book;
  book.sheets.reserve(globals->sheets.size());
  for (std::size_t i = 0; i < globals->sheets.size(); ++i) {
    const auto& entry = globals->sheets[i];
    const auto next = std::ranges::upper_bound(starts, entry.offset);
    const std::size_t end = next == starts.end() ? stream->size() : std::min<std::size_t>(*next, stream->size());
    auto read = read_xls_sheet(stream->first(end), *globals, entry);
    if (!read) {
      workbook_error error = read.error();
      error.detail = sheet_label(i, entry.name) + ": " + error.detail;
      return std::unexpected(std::move(error));
    }
    book.sheets.push_back(std::move(*read));
  }
  if (book.sheets.empty())
    return std::unexpected(
        workbook_error{workbook_error::kind::no_worksheet, "the workbook holds no worksheet"});
  return book;
}
