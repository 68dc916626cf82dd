#include "common/api_form.h"

std::size_t api_form::index_of(std::string_view name) const {
  // Fields are usually set and read in the order they were added, so the
  // one after the last found is tried first.
  if (next_ < fields_.size() && fields_[next_].first == name) return next_++;
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (fields_[i].first == name) {
      next_ = i + 1;
      return i;
    }
  }
  return fields_.size();
}

std::string& api_form::field(std::string_view name) {
  const std::size_t at = index_of(name);
  if (at < fields_.size()) return fields_[at].second;
  next_ = fields_.size() + 1;
  return fields_.emplace_back(name, std::string()).second;
}

void api_form::set(std::string_view name, std::string_view value) { field(name).assign(value); }

const std::string* api_form::find(std::string_view name) const {
  const std::size_t at = index_of(name);
  return at < fields_.size() ? &fields_[at].second : nullptr;
}
