// The workbook part streamed for its sheet list and date system; the
// sheets' parts are found by the reader.
#include "workbook/xlsx/workbook_part.h"

#include "workbook/xlsx/xlsx_cell_value.h"
#include "workbook/xlsx/fault.h"
#include "workbook/xlsx/text.h"
#include "workbook/xlsx/xml_stream.h"

namespace {

constexpr std::string_view transitional_relationships_ns =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view strict_relationships_ns = "http://purl.oclc.org/ooxml/officeDocument/relationships";

class workbook_handler final : public xml_handler {
 public:
  workbook_part contents;

  result on_start(std::string_view ns, std::string_view name, std::span<const xml_attribute> attributes) override {
    ++depth_;
    const bool ours = is_spreadsheetml(ns);
    if (depth_ == 1 && (!ours || name != "workbook")) return std::unexpected("the root element is not <workbook>");
    // Foreign elements are ignored but still counted in depth_, so their children cannot be taken
    // for ours at a lower depth.
    if (!ours) return {};
    if (depth_ == 2 && name == "workbookPr") return read_properties(attributes);
    if (depth_ == 2 && name == "sheets") in_sheets_ = true;
    if (depth_ == 3 && in_sheets_ && name == "sheet") return read_sheet(attributes);
    return {};
  }

  result on_end() override {
    // Closing any child of the root clears the flag, so a <sheet> at depth 3 counts only inside
    // <sheets>.
    if (depth_ == 2) in_sheets_ = false;
    --depth_;
    return {};
  }

  result on_text(std::string_view) override { return {}; }

 private:
  result read_properties(std::span<const xml_attribute> attributes) {
    const auto date1904 = find_attribute(attributes, "", "date1904");
    // Without the attribute, contents keeps the default that workbook_part gives it.
    if (!date1904) return {};
    const auto value = parse_xsd_boolean(*date1904);
    if (!value) return std::unexpected("date1904 is " + quoted(*date1904) + ", not a boolean");
    contents.date1904 = *value;
    return {};
  }

  result read_sheet(std::span<const xml_attribute> attributes) {
    const auto name = find_attribute(attributes, "", "name");
    auto id = find_attribute(attributes, transitional_relationships_ns, "id");
    // The id attribute is looked up under the strict namespace only when the transitional one has
    // none.
    if (!id) id = find_attribute(attributes, strict_relationships_ns, "id");
    if (!name) return std::unexpected("a <sheet> lacks its name");
    // A missing id is stored as "" and not refused, so a sheet without a part stays in the list in
    // its place and the reader decides about it. The name may carry _xHHHH_ escapes and is
    // decoded; the id is kept as written, to be matched against relationship ids.
    contents.sheets.push_back({decode_xstring(*name), std::string(id.value_or(""))});
    return {};
  }

  int depth_ = 0;
  bool in_sheets_ = false;
};

}  // namespace

std::expected<workbook_part, workbook_error> read_workbook_part(zip_container& package, const std::string& part) {
  workbook_handler handler;
  if (auto parsed = parse_xml_part(package, part, handler); !parsed) return std::unexpected(parsed.error());
  // A member of a local object is not moved by a plain return, so the move is spelled out to avoid
  // copying the sheet list.
  return std::move(handler.contents);
}
