// Parses one XML part of a zip package as a stream: libxml2's SAX2 push
// parser is fed chunk by chunk as the member inflates, and a handler gets
// the elements and text. No tree is built, nothing reaches standard error,
// nothing is fetched, and a part with a DOCTYPE is refused before its
// internal subset is read. What the elements mean is the handler's job.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "workbook/workbook.h"
#include "workbook/xlsx/zip_container.h"

struct xml_attribute {
  std::string_view ns;  // namespace URI, empty for an unprefixed attribute
  std::string_view name;
  std::string_view value;
};

// The callbacks of one parse. A callback stops the parse by returning a
// detail, which becomes a corrupt error naming the part.
class xml_handler {
 public:
  using result = std::expected<void, std::string>;
  virtual result on_start(std::string_view ns, std::string_view name, std::span<const xml_attribute> attributes) = 0;
  // The end of the element last started and not yet ended; the parser has
  // checked that its name matches.
  virtual result on_end() = 0;
  // Character data inside the current element, possibly in several pieces.
  virtual result on_text(std::string_view text) = 0;

 protected:
  ~xml_handler() = default;
};

// Streams part `part` of `package` through `handler`. Fails with the zip
// container's errors, or corrupt when the XML is not well-formed, carries
// a DOCTYPE, or the handler stopped it.
std::expected<void, workbook_error> parse_xml_part(zip_container& package, const std::string& part,
                                                   xml_handler& handler);

// The value of attribute `name` in namespace `ns`, if present.
std::optional<std::string_view> find_attribute(std::span<const xml_attribute> attributes, std::string_view ns,
                                               std::string_view name);
