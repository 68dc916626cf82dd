// Opens the OLE2 compound file of a legacy workbook through libgsf and
// copies out its workbook stream. The sector chains, the mini stream and
// the directory are libgsf's; the records inside the stream are left to
// the BIFF readers (biff_records.h).
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "workbook/workbook.h"

// The bytes of the "Workbook" (BIFF8) or else the "Book" (BIFF5/7) stream;
// not_a_workbook when the compound file has neither, corrupt when libgsf
// refuses the container or the stream is shorter than it declares.
std::expected<std::vector<std::uint8_t>, workbook_error> read_workbook_stream(
    std::span<const std::uint8_t> file);
