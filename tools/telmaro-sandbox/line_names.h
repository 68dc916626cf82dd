// The line names the sandbox's DNS service takes in a record's
// record_line field. The service keeps its own list instead of reading the
// tool's line table, so a misspelt name in the tool is refused here rather
// than agreed with.
#pragma once

#include <string_view>

// True when `name` is exactly one of the service's line names.
bool is_line_name(std::string_view name);
