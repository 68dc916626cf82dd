#include "common/api_form.h"

#include "common/same_text.h"

std::string& api_form::field(std::string_view name) {
  for (auto& [field, current] : fields_)
    if (same_text(field, name)) return current;
  return fields_.emplace_back(name, std::string()).second;
}

void api_form::set(std::string_view name, std::string_view value) { field(name).assign(value); }

const std::string* api_form::find(std::string_view name) const {
  for (const auto& [field, value] : fields_)
    if (same_text(field, name)) return &value;
  return nullptr;
}
