// Reads the workbook globals, the first substream of a BIFF5/7 or BIFF8
// stream: the version, the code page, the worksheets (names and where
// their substreams start, in workbook order) and the shared strings. The
// worksheets themselves are read by xls_sheet.h.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/string_pool.h"
#include "workbook/workbook.h"
#include "workbook/xls/codepage.h"

struct xls_sheet_entry {
  std::string name;     // UTF-8
  std::uint32_t offset;  // of the sheet's BOF record in the stream
};

struct xls_globals {
  bool biff8 = true;                    // false: BIFF5/7
  std::optional<xls_codepage> codepage;  // BIFF5/7 only
  std::vector<xls_sheet_entry> sheets;  // worksheets only, in workbook order
  string_pool shared_strings;
};

// The globals of a stream already decrypted (read_xls_stream): a BIFF8
// FILEPASS is passed over, a BIFF5 one refused as encrypted; unsupported
// for BIFF2-4 or an unknown version, corrupt when any record fails a check.
std::expected<xls_globals, workbook_error> read_xls_globals(std::span<const std::uint8_t> stream);
