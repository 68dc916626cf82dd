/*
 * Finds lines in dic, by ID with a binary search and by name with a scan.
 */
#include "record/line_table.h"

#include <algorithm>

static_assert(std::ranges::is_sorted(dic, {}, &line_entry::id), "dic must be sorted by id");
static_assert(std::ranges::adjacent_find(dic, {}, &line_entry::id) == dic.end(),
              "an id may stand in dic only once");

std::optional<std::string_view> find_line(int id) {
  const auto* it = std::ranges::lower_bound(dic, id, {}, &line_entry::id);
  // lower_bound stops at the first ID not below the one wanted, so a missing ID lands on the next
  // row or the end.
  if (it == dic.end() || it->id != id) return std::nullopt;
  return it->name;
}

std::string_view lookup_line(int record_line_id) {
  return find_line(record_line_id).value_or(default_line);
}

bool is_line_name(std::string_view name) {
  return std::ranges::any_of(dic, [&](const line_entry& entry) { return entry.name == name; });
}
