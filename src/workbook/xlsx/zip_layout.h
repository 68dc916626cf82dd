// Checks where the members of a zip archive lie and refuses an archive
// whose members share bytes. libzip's consistency checks compare each
// local header with the central directory but not the members with one
// another, so overlapping members (the trick of non-recursive zip bombs)
// pass them. Reading the members is zip_container's.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Nothing when the central directory at the end of `bytes` lists exactly
// `names` (libzip's raw member names, in index order) and their data do
// not overlap; otherwise what is wrong.
std::optional<std::string> member_layout_fault(std::span<const std::uint8_t> bytes,
                                               const std::vector<std::string>& names);
