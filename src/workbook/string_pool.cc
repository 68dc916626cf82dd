#include "workbook/string_pool.h"

#include <limits>

std::optional<std::string_view> string_pool::at(std::size_t index) const {
  if (index >= ends_.size()) return std::nullopt;
  const std::size_t begin = index == 0 ? 0 : ends_[index - 1];
  return std::string_view(*pool_).substr(begin, ends_[index] - begin);
}

bool string_pool::add(std::string_view text) {
  if (text.size() > std::numeric_limits<std::uint32_t>::max() - pool_->size()) return false;
  pool_->append(text);
  ends_.push_back(static_cast<std::uint32_t>(pool_->size()));
  return true;
}

void string_pool::shrink_to_fit() {
  pool_->shrink_to_fit();
  ends_.shrink_to_fit();
}
