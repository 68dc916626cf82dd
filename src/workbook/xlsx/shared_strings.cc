// The shared string table filled from <si> elements as they stream past;
// the text inside each one is rich_text_collector's.
#include "workbook/xlsx/shared_strings.h"

#include "workbook/xlsx/text.h"
#include "workbook/xlsx/xml_stream.h"

namespace {

class shared_strings_handler final : public xml_handler {
 public:
  string_pool table;

  result on_start(std::string_view ns, std::string_view name, std::span<const xml_attribute>) override {
    ++depth_;
    if (depth_ == 1 && (!is_spreadsheetml(ns) || name != "sst"))
      return std::unexpected("the root element is not <sst>");
    // The children of <si> are at depth 3 here and at depth 1 for the collector, hence the 2. The
    // <si> itself is not passed on.
    if (in_item_) text_.start(depth_ - 2, ns, name);
    else if (depth_ == 2 && is_spreadsheetml(ns) && name == "si") in_item_ = true;
    return {};
  }

  result on_end() override {
    if (in_item_ && depth_ == 2) {
      in_item_ = false;
      // Done for an <si> without text too, because cells refer to strings by their position in the
      // table.
      if (!table.add(text_.take())) return std::unexpected("the shared strings outgrow 4 GiB");
    } else if (in_item_) {
      text_.end(depth_ - 2);
    }
    // Lowered last, so that the tests above see the depth of the element that is closing.
    --depth_;
    return {};
  }

  result on_text(std::string_view text) override {
    if (in_item_) text_.text(text);
    // Checked with every piece, so an oversized string is refused while it streams in.
    // table.size() counts the finished strings, which makes it the index of the current one.
    if (text_.size() > max_cell_text_bytes)
      return std::unexpected("shared string " + std::to_string(table.size()) + ": more text than a cell holds");
    return {};
  }

 private:
  int depth_ = 0;
  bool in_item_ = false;
  rich_text_collector text_;
};

}  // namespace

std::expected<string_pool, workbook_error> read_shared_strings(zip_container& package, const std::string& part) {
  shared_strings_handler handler;
  if (auto parsed = parse_xml_part(package, part, handler); !parsed) return std::unexpected(parsed.error());
  handler.table.shrink_to_fit();
  return std::move(handler.table);
}
