// Builds the workbook_error values of the .xlsx reader: a kind plus a plain
// ASCII detail that starts with the part it is about. Knows nothing of
// where the fault was found.
#pragma once

#include <string>
#include <string_view>

#include "workbook/workbook.h"

// `text` with every byte outside printable ASCII replaced by "?", so names
// taken from the file can go into a detail.
std::string printable_ascii(std::string_view text);

// {what, "<part>: <detail>"}; `part` is made printable, `detail` is ours.
workbook_error part_fault(workbook_error::kind what, std::string_view part, std::string_view detail);

// `text` in double quotes, made printable and cut after 40 bytes.
std::string quoted(std::string_view text);
