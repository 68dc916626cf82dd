// Decodes an application/x-www-form-urlencoded body into its fields, the
// way a web server reads a form. Judging the fields is left to the DNS
// service (dns_service.h).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

using form_fields = std::vector<std::pair<std::string, std::string>>;

// The name=value pairs of `body` in the order sent, "%XX" decoded and "+"
// read as a space. A "%" not followed by two hex digits stays as it is,
// a pair without "=" has an empty value, and empty pairs are skipped.
form_fields decode_form(std::string_view body);

// The value of the first field called `name`, or nullptr.
const std::string* find_field(const form_fields& fields, std::string_view name);

// How many fields are called `name`.
std::size_t count_field(const form_fields& fields, std::string_view name);
