// The spreadsheet reader's face to the rest of the tool: open a workbook
// from a path or from bytes, whichever of the two formats it is (told by
// content, never by name), and get its sheets in workbook order. The whole
// workbook is read and checked when it is opened; a structure that fails
// a check anywhere fails the open. Nothing here prints.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "workbook/sheet.h"

struct workbook_error {
  enum class kind {
    cannot_read,     // the path could not be opened or read (detail: strerror)
    not_a_workbook,  // neither an OOXML package nor an OLE2 compound file
    unsupported,     // a workbook in a format or version we do not read
    encrypted,       // password-protected
    too_large,       // past a limit of the format or of the reader
    corrupt,         // a structure that fails a check
    no_worksheet,    // read, but it holds no worksheet (only charts, macros or dialogs, or no sheet)
  };
  kind what;
  // Where and what, in plain ASCII for the person reading the message, e.g.
  // "xl/worksheets/sheet1.xml: cell reference \"A0\" is malformed".
  std::string detail;
  // For cannot_read: the errno of the failed call, so the message can say
  // the common causes in the person's words; 0 otherwise.
  int system_error = 0;
};

struct workbook {
  std::vector<sheet> sheets;  // in the order the workbook lists them
};

using workbook_result = std::expected<workbook, workbook_error>;

// Reads the file at `path` whole and opens it as a workbook.
workbook_result open_workbook(const std::string& path);

// Opens `bytes` as a workbook of either format.
workbook_result open_workbook_bytes(std::span<const std::uint8_t> bytes);

// The format readers; open_workbook_bytes picks one by the leading bytes.
workbook_result read_xlsx(std::span<const std::uint8_t> bytes);
workbook_result read_xls(std::span<const std::uint8_t> bytes);

// The legacy reader after the container: a BIFF "Workbook" or "Book" stream.
workbook_result read_xls_stream(std::span<const std::uint8_t> workbook_stream);
