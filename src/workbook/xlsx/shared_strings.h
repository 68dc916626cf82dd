// The shared string table of an .xlsx workbook (xl/sharedStrings.xml),
// read as a stream and kept as one byte pool plus end offsets. Cells look
// strings up by index; what a cell does with a missing one is the sheet
// reader's.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/large_allocator.h"
#include "workbook/workbook.h"
#include "workbook/xlsx/zip_container.h"

class shared_strings {
 public:
  std::size_t size() const { return ends_.size(); }

  // String `index`, or nothing when the table has no such entry.
  std::optional<std::string_view> at(std::size_t index) const;

  // Appends one string; false when the pool would outgrow 4 GiB.
  bool add(std::string_view text);

  // Gives back what growing the table left unused; it stays resident while
  // every sheet is read.
  void shrink_to_fit();

  // The text of every string, for sheets to refer to.
  std::shared_ptr<const large_string> pool() const { return pool_; }

 private:
  std::shared_ptr<large_string> pool_ = std::make_shared<large_string>();
  large_vector<std::uint32_t> ends_;  // string i is pool_[ends_[i-1], ends_[i])
};

// The table in `part`; corrupt when the part is malformed.
std::expected<shared_strings, workbook_error> read_shared_strings(zip_container& package, const std::string& part);
