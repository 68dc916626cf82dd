// The package relationships of an OOXML workbook: reading a .rels part,
// naming the .rels part of a part, telling the relationship types we
// follow, and resolving a target to a member name inside the package.
// Which relationships to follow is the reader's (reader.cc).
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/workbook.h"
#include "workbook/xlsx/zip_container.h"

struct relationship {
  std::string id;
  std::string type;
  std::string target;
  bool external = false;  // TargetMode="External": a URI, not a part
};

enum class relationship_kind {
  office_document,  // the package's main part: the workbook
  worksheet,
  other_sheet,  // chartsheet, dialogsheet, macro sheet: sheets with no cell grid of records
  shared_strings,
  other,
};

// Transitional and strict namespaces name each type alike.
relationship_kind kind_of_relationship(std::string_view type);

// "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels"; "" (the package) -> "_rels/.rels".
std::string relationships_part_of(std::string_view part);

// The relationships in `rels_part`; corrupt when it is missing or malformed.
std::expected<std::vector<relationship>, workbook_error> read_relationships(zip_container& package,
                                                                            const std::string& rels_part);

// The member name that `link`'s target names, relative to the directory
// of `source_part` or, when it starts with "/", to the package root. A
// detail when the target is external, leaves the package or is malformed.
std::expected<std::string, std::string> resolve_target(std::string_view source_part, const relationship& link);
