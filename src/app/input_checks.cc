/*
 * Looks at the bytes of the credential and the domain and reports what it finds, changing neither.
 */
#include "app/input_checks.h"

#include <algorithm>

bool credential_looks_wrong(std::string_view credential) {
  const auto comma = credential.find(',');
  // Catches "abc", ",abc" and "1,"; the ID is therefore not empty below, where all_of would accept
  // an empty one.
  if (comma == std::string_view::npos || comma == 0 || comma + 1 == credential.size()) return true;
  const std::string_view id = credential.substr(0, comma);
  return !std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

domain_problems domain_problems_of(std::string_view domain) {
  domain_problems found;
  found.address = domain.find("://") != std::string_view::npos;
  found.slash = domain.find('/') != std::string_view::npos;
  found.white_space = domain.find_first_of(" \t\r\n\v\f") != std::string_view::npos;
  found.upper_case = std::any_of(domain.begin(), domain.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  found.trailing_dot = domain.ends_with('.');
  return found;
}
