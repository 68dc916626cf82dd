// .rels parts read as a stream and targets resolved segment by segment;
// which relationships to follow is the reader's.
#include "workbook/xlsx/relationships.h"

#include <algorithm>
#include <array>
#include <utility>

#include "workbook/xlsx/fault.h"
#include "workbook/xlsx/xml_stream.h"

namespace {

constexpr std::string_view package_relationships_ns = "http://schemas.openxmlformats.org/package/2006/relationships";

// Each prefix ends in "/", so what remains of a type after it is the bare name to look up in
// type_names.
constexpr std::array<std::string_view, 3> type_prefixes{
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/",
    "http://purl.oclc.org/ooxml/officeDocument/relationships/",
    "http://schemas.microsoft.com/office/2006/relationships/",
};

// The size must match the number of entries. A surplus one would be filled with an empty name and
// the first enumerator, and a type consisting of a prefix alone would then count as
// office_document.
constexpr std::array<std::pair<std::string_view, relationship_kind>, 7> type_names{{
    {"officeDocument", relationship_kind::office_document},
    {"worksheet", relationship_kind::worksheet},
    {"chartsheet", relationship_kind::other_sheet},
    {"dialogsheet", relationship_kind::other_sheet},
    {"xlMacrosheet", relationship_kind::other_sheet},
    {"xlIntlMacrosheet", relationship_kind::other_sheet},
    {"sharedStrings", relationship_kind::shared_strings},
}};

class relationships_handler final : public xml_handler {
 public:
  std::vector<relationship> links;

  result on_start(std::string_view ns, std::string_view name, std::span<const xml_attribute> attributes) override {
    ++depth_;
    if (depth_ == 1 && (ns != package_relationships_ns || name != "Relationships"))
      return std::unexpected("the root element is not <Relationships>");
    // Anything else is passed over without an error: elements of other namespaces, and whatever is
    // nested inside a <Relationship>.
    if (depth_ != 2 || ns != package_relationships_ns || name != "Relationship") return {};
    const auto id = find_attribute(attributes, "", "Id");
    const auto type = find_attribute(attributes, "", "Type");
    const auto target = find_attribute(attributes, "", "Target");
    if (!id || !type || !target) return std::unexpected("a <Relationship> lacks its Id, Type or Target");
    const auto mode = find_attribute(attributes, "", "TargetMode");
    // Only the exact value "External" marks a link as external; without a TargetMode, or with
    // another value, it is internal.
    links.push_back({std::string(*id), std::string(*type), std::string(*target), mode && *mode == "External"});
    return {};
  }
  result on_end() override {
    --depth_;
    return {};
  }
  result on_text(std::string_view) override { return {}; }

 private:
  int depth_ = 0;
};

// Keeps the trailing slash, so that a name can be appended directly: "xl/workbook.xml" gives
// "xl/", and "workbook.xml" gives "".
std::string_view directory_of(std::string_view part) {
  const auto slash = part.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : part.substr(0, slash + 1);
}

}  // namespace

// An unknown prefix or name is no error but gives other, which leaves it to the caller to ignore
// the link.
relationship_kind kind_of_relationship(std::string_view type) {
  for (std::string_view prefix : type_prefixes) {
    if (!type.starts_with(prefix)) continue;
    const std::string_view rest = type.substr(prefix.size());
    for (const auto& [name, kind] : type_names)
      if (rest == name) return kind;
  }
  return relationship_kind::other;
}

std::string relationships_part_of(std::string_view part) {
  const std::string_view directory = directory_of(part);
  return std::string(directory) + "_rels/" + std::string(part.substr(directory.size())) + ".rels";
}

std::expected<std::vector<relationship>, workbook_error> read_relationships(zip_container& package,
                                                                            const std::string& rels_part) {
  relationships_handler handler;
  if (auto parsed = parse_xml_part(package, rels_part, handler); !parsed) return std::unexpected(parsed.error());
  std::vector<std::string_view> ids;
  // Views into the strings of handler.links, which therefore must not change until the check is
  // done. Sorting the views brings equal ids together and leaves the links in document order.
  for (const relationship& link : handler.links) ids.push_back(link.id);
  std::sort(ids.begin(), ids.end());
  if (const auto twice = std::adjacent_find(ids.begin(), ids.end()); twice != ids.end())
    return std::unexpected(
        part_fault(workbook_error::kind::corrupt, rels_part, "relationship id " + quoted(*twice) + " is given twice"));
  return std::move(handler.links);
}

std::expected<std::string, std::string> resolve_target(std::string_view source_part, const relationship& link) {
  const std::string where = "relationship " + quoted(link.id) + " ";
  if (link.external) return std::unexpected(where + "points outside the package: " + quoted(link.target));
  std::string_view target = link.target;
  // ":" would start a URI scheme, "?" and "#" a query or fragment, and a backslash is no separator
  // here; none of them is accepted in a target.
  if (target.empty() || target.find_first_of(":?#\\") != std::string_view::npos)
    return std::unexpected(where + "has a target that is not a part name: " + quoted(link.target));

  std::vector<std::string_view> segments;
  std::string_view base = directory_of(source_part);
  if (target.front() == '/') {
    base = {};
    target.remove_prefix(1);
  }
  // Has to outlive the loop and the joining below, because rest and segments are views into it.
  const std::string joined = std::string(base) + std::string(target);
  std::string_view rest = joined;
  // From "xl/workbook.xml", "worksheets/sheet1.xml" gives the segments xl, worksheets and
  // sheet1.xml. "../../outside.xml" pops xl at the first ".." and finds nothing to pop at the
  // second, so it is refused.
  while (true) {
    const auto slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    // Refuses doubled slashes and a trailing one.
    if (segment.empty())
      return std::unexpected(where + "has a target that is not a part name: " + quoted(link.target));
    if (segment == "..") {
      if (segments.empty()) return std::unexpected(where + "leaves the package: " + quoted(link.target));
      segments.pop_back();
    } else if (segment != ".") {
      segments.push_back(segment);
    }
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  // Reached by a target such as ".." from "xl/workbook.xml", which names the package root and no
  // part.
  if (segments.empty()) return std::unexpected(where + "has a target that is not a part name: " + quoted(link.target));
  std::string name;
  for (std::string_view segment : segments) {
    if (!name.empty()) name += '/';
    name += segment;
  }
  return name;
}
