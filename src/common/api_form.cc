#include "common/api_form.h"

void api_form::set(std::string_view name, std::string_view value) {
  for (auto& [field, current] : fields_) {
    if (field == name) {
      current = value;
      return;
    }
  }
  fields_.emplace_back(name, value);
}

const std::string* api_form::find(std::string_view name) const {
  for (const auto& [field, value] : fields_)
    if (field == name) return &value;
  return nullptr;
}
