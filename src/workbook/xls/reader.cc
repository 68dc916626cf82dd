// The legacy workbook reader past the container (the compound file is
// compound_workbook.h's): the stream decrypted when it is encrypted with
// the default password, then the workbook globals (globals.h), then each
// worksheet (xls_sheet.h).
#include <algorithm>
#include <optional>
#include <vector>

#include "workbook/byte_reader.h"
#include "workbook/decrypt/biff_decryptor.h"
#include "workbook/decryption_refusal.h"
#include "workbook/workbook.h"
#include "workbook/xls/biff_records.h"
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

// Whether `stream` is BIFF8 and its globals hold a FILEPASS, walked as
// the globals reader walks them up to their EOF. Only BIFF8 has the RC4
// schemes: a BIFF5 FILEPASS, XOR obfuscation, is the globals reader's to
// refuse, and so is a fault on the way, in its own words.
bool encrypted_biff8(std::span<const std::uint8_t> stream) {
  biff_record_walker walker(stream, 0);
  const auto bof = walker.next();
  if (!bof || !*bof || (*bof)->type != biff::bof) return false;
  byte_reader fields((*bof)->data);
  if (fields.u16() != std::optional<std::uint16_t>(0x0600)) return false;
  for (;;) {
    const auto next = walker.next();
    if (!next || !*next || (*next)->type == biff::eof) return false;
    if ((*next)->type == biff::filepass) return true;
  }
}

}  // namespace

workbook_result read_xls_stream(std::vector<std::uint8_t> workbook_stream) {
  if (encrypted_biff8(workbook_stream)) {
    auto decrypted = decrypt_workbook_stream(workbook_stream);
    if (!decrypted) return std::unexpected(refusal_of_decryption(decrypted.error()));
  }
  const std::span<const std::uint8_t> stream = workbook_stream;
  auto globals = read_xls_globals(stream);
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
    const std::size_t end = next == starts.end() ? stream.size() : std::min<std::size_t>(*next, stream.size());
    auto read = read_xls_sheet(stream.first(end), *globals, entry);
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
