// Whether a sheet is an orvik export: its first row must start with the
// six titles of the export's header.
#pragma once

#include <vector>

#include "common/cell_value.h"

// 1 when the first six cells of `xls_title` are the titles, each a text
// cell matching exactly; otherwise prints the header message and gives 0.
int check_if_orvik(const std::vector<cell_value>& xls_title);
