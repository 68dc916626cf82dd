// Reads an Office Open XML workbook (.xlsx) from memory: follows the
// package relationships from _rels/.rels to the workbook part, and from
// there to the shared strings and to each worksheet in <sheets> order.
// Chartsheets, dialog sheets and macro sheets hold no cells and are
// skipped, as are sheets listed without a relationship id; a workbook left
// without any worksheet fails to open, as do two sheets of one part. The
// parts themselves are read by workbook_part.h, shared_strings.h and
// xlsx_sheet.h.
#include <algorithm>
#include <optional>
#include <unordered_map>

#include "workbook/workbook.h"
#include "workbook/xlsx/fault.h"
#include "workbook/xlsx/relationships.h"
#include "workbook/xlsx/shared_strings.h"
#include "workbook/xlsx/xlsx_sheet.h"
#include "workbook/xlsx/workbook_part.h"
#include "workbook/xlsx/zip_container.h"

namespace {

using kind = workbook_error::kind;

// The member that `link` (found in `rels_part`, about `source_part`) names;
// it must exist.
std::expected<std::string, workbook_error> follow(const zip_container& package, const std::string& rels_part,
                                                  std::string_view source_part, const relationship& link) {
  auto target = resolve_target(source_part, link);
  if (!target) return std::unexpected(part_fault(kind::corrupt, rels_part, target.error()));
  if (!package.contains(*target))
    return std::unexpected(part_fault(kind::corrupt, rels_part,
                                      "relationship " + quoted(link.id) + " names a missing part " + quoted(*target)));
  return std::move(*target);
}

// The one relationship of `wanted` kind, nothing if there is none; corrupt
// if there are several.
std::expected<const relationship*, workbook_error> only_one(const std::vector<relationship>& links,
                                                            relationship_kind wanted, const std::string& rels_part,
                                                            std::string_view what) {
  const relationship* found = nullptr;
  for (const relationship& link : links) {
    if (kind_of_relationship(link.type) != wanted) continue;
    if (found) return std::unexpected(part_fault(kind::corrupt, rels_part, "more than one " + std::string(what)));
    found = &link;
  }
  return found;
}

std::expected<std::string, workbook_error> find_workbook_part(zip_container& package) {
  const std::string rels_part = relationships_part_of("");
  const auto links = read_relationships(package, rels_part);
  if (!links) return std::unexpected(links.error());
  const auto main = only_one(*links, relationship_kind::office_document, rels_part, "officeDocument relationship");
  if (!main) return std::unexpected(main.error());
  if (*main == nullptr)
    return std::unexpected(part_fault(kind::corrupt, rels_part, "no officeDocument relationship names the workbook"));
  return follow(package, rels_part, "", **main);
}

const relationship* find_by_id(const std::vector<relationship>& links, std::string_view id) {
  const auto found = std::find_if(links.begin(), links.end(), [&](const relationship& link) { return link.id == id; });
  return found == links.end() ? nullptr : &*found;
}

}  // namespace

workbook_result read_xlsx(std::span<const std::uint8_t> bytes) {
  auto package = zip_container::open(bytes);
  if (!package) return std::unexpected(package.error());

  const auto workbook_name = find_workbook_part(*package);
  if (!workbook_name) return std::unexpected(workbook_name.error());
  const auto contents = read_workbook_part(*package, *workbook_name);
  if (!contents) return std::unexpected(contents.error());
  const std::string rels_part = relationships_part_of(*workbook_name);
  const auto links = read_relationships(*package, rels_part);
  if (!links) return std::unexpected(links.error());

  string_pool strings;
  const auto strings_link = only_one(*links, relationship_kind::shared_strings, rels_part, "sharedStrings relationship");
  if (!strings_link) return std::unexpected(strings_link.error());
  if (*strings_link != nullptr) {
    const auto strings_part = follow(*package, rels_part, *workbook_name, **strings_link);
    if (!strings_part) return std::unexpected(strings_part.error());
    auto table = read_shared_strings(*package, *strings_part);
    if (!table) return std::unexpected(table.error());
    strings = std::move(*table);
  }

  const worksheet_context context{strings, contents->date1904};
  workbook book;
  // By part_name_key, the place of the sheet read from it, from 1.
  std::unordered_map<std::string, std::size_t> parts_read;
  for (std::size_t place = 1; place <= contents->sheets.size(); ++place) {
    const listed_sheet& listed = contents->sheets[place - 1];
    if (listed.relationship_id.empty()) continue;  // no part: nothing to read
    const relationship* link = find_by_id(*links, listed.relationship_id);
    if (link == nullptr)
      return std::unexpected(part_fault(kind::corrupt, rels_part,
                                        "no relationship " + quoted(listed.relationship_id) + " for a listed sheet"));
    const relationship_kind what = kind_of_relationship(link->type);
    if (what == relationship_kind::other_sheet) continue;
    if (what != relationship_kind::worksheet)
      return std::unexpected(part_fault(kind::corrupt, rels_part,
                                        "relationship " + quoted(link->id) + " of a listed sheet is not a worksheet"));
    const auto part = follow(*package, rels_part, *workbook_name, *link);
    if (!part) return std::unexpected(part.error());
    // Read twice, its every record would be sent twice.
    const auto [first, added] = parts_read.emplace(part_name_key(*part), place);
    if (!added)
      return std::unexpected(part_fault(kind::corrupt, *workbook_name,
                                        "sheets " + std::to_string(first->second) + " and " + std::to_string(place) +
                                            " are both the part " + quoted(*part)));
    auto read = read_worksheet(*package, *part, listed.name, context);
    if (!read) return std::unexpected(read.error());
    book.sheets.push_back(std::move(*read));
  }
  if (book.sheets.empty()) {
    const std::size_t listed = contents->sheets.size();
    return std::unexpected(part_fault(kind::no_worksheet, *workbook_name,
                                      listed == 0   ? std::string("the workbook lists no sheet")
                                      : listed == 1 ? std::string("the workbook's one sheet is not a worksheet")
                                                    : "none of the workbook's " + std::to_string(listed) +
                                                          " sheets is a worksheet"));
  }
  return book;
}
