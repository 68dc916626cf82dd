// A workbook's shared strings (the .xlsx sharedStrings part, the .xls SST)
// in one byte pool plus end offsets: a table of many short strings costs
// their text and one offset each, not a string object each. Sheets refer
// to the pool's text instead of copying it (sheet_builder::set_pooled_text)
// and keep the pool alive through pool().
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>


class string_pool {
 public:
  std::size_t size() const { return ends_.size(); }

  // String `index`, or nothing when the table has no such entry.
  std::optional<std::string_view> at(std::size_t index) const;

  // Appends one string; false when the pool would outgrow 4 GiB.
  [[nodiscard]] bool add(std::string_view text);

  void reserve(std::size_t count) { ends_.reserve(count); }

  // Gives back what growing the table left unused; the table stays
  // resident while every sheet is read.
  void shrink_to_fit();

  // The text of every string, for sheets to refer to.
  std::shared_ptr<const std::string> pool() const { return pool_; }

 private:
  std::shared_ptr<std::string> pool_ = std::make_shared<std::string>();
  std::vector<std::uint32_t> ends_;  // string i is pool_[ends_[i-1], ends_[i])
};
