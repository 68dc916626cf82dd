// What can be known from the workbook alone, said before the first request
// (or the preview's first request line), so that a run never half-migrates
// a zone for a fault the export already showed.
#pragma once

#include "workbook/workbook.h"

// Checks every sheet's header. A refused one prints the header message and
// a line naming the sheet and what is wrong, and gives false: nothing may
// be sent. Warnings that do not stop the run belong here too, printed
// before the first request.
bool check_workbook(const workbook& book);
