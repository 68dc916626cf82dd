// Telling a workbook's format by its content, never by its name: an OOXML
// package (.xlsx) is a zip file, a legacy workbook (.xls) an OLE2 compound
// file. So is an encrypted .xlsx: "xls" here means a compound file, whose
// streams tell which of the two it holds (compound_workbook.h). Both
// format readers and open_workbook_bytes ask here, so they agree on what a
// file is and on why one that is neither is refused.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "workbook/workbook.h"

inline constexpr std::array<std::uint8_t, 8> ole2_magic{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

enum class workbook_format { xlsx, xls, other };

workbook_format format_of(std::span<const std::uint8_t> bytes);

// Why bytes that are neither a package nor a compound file are refused. A
// bare BIFF2-4 stream is an Excel workbook older than we read (unsupported);
// a bare BIFF5 or BIFF8 stream is no file Excel writes, as it always keeps
// those in a compound file (not_a_workbook, saying so); anything else is
// simply no workbook.
workbook_error refusal_of_other(std::span<const std::uint8_t> bytes);
