// One form for the DNS service: field names, each once, with text values.
// Fields keep the order in which they were first set, so a form always
// goes out the same way; the service itself does not care about order.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class api_form {
 public:
  // Room for `count` fields, so that building a form moves no strings.
  void reserve(std::size_t count) { fields_.reserve(count); }

  // Sets `name` to `value`, replacing an earlier value of the same field.
  void set(std::string_view name, std::string_view value);

  // The value of `name` to write into, added empty at the end when the
  // form has no such field yet. Refilling a form this way reuses the
  // room its values already have.
  std::string& field(std::string_view name);

  // The value of `name`, or nullptr when the form has no such field.
  const std::string* find(std::string_view name) const;

  // The value of `name`, or empty text when the form has no such field.
  std::string_view value(std::string_view name) const {
    const std::string* found = find(name);
    return found ? std::string_view(*found) : std::string_view();
  }

  const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }

 private:
  // Index of `name`, or fields_.size() when absent.
  std::size_t index_of(std::string_view name) const;

  std::vector<std::pair<std::string, std::string>> fields_;
  // Where the next lookup is tried first: a hint, never a reason for a
  // different answer, so it may change in a const lookup.
  mutable std::size_t next_ = 0;
};
