#include "common/api_form.h"

#include <cstring>

namespace {

// Sizes first: most names differ in length, and std::string's own
// comparison with a view calls memcmp before it looks at the sizes.
bool same_name(const std::string& field, std::string_view name) {
  return field.size() == name.size() && std::memcmp(field.data(), name.data(), name.size()) == 0;
}

}  // namespace

std::string& api_form::field(std::string_view name) {
  for (auto& [field, current] : fields_)
    if (same_name(field, name)) return current;
  return fields_.emplace_back(name, std::string()).second;
}

void api_form::set(std::string_view name, std::string_view value) { field(name).assign(value); }

const std::string* api_form::find(std::string_view name) const {
  for (const auto& [field, value] : fields_)
    if (same_name(field, name)) return &value;
  return nullptr;
}
