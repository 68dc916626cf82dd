// Checks where the members of a zip archive lie: the central directory is
// the truth, each local header must agree with it on what locates and
// decodes the data, and no two members (nor a member and the directory)
// may share bytes, the trick of non-recursive zip bombs. libzip's own
// consistency check is stricter than the format where it does not matter
// (it refuses a local header whose time differs) and does not compare the
// members with one another, so this one stands in for it. Reading the
// members is zip_container's.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Nothing when the central directory at the end of `bytes` lists exactly
// `names` (libzip's raw member names, in index order), every local header
// agrees with it, and no data overlaps; otherwise what is wrong.
std::optional<std::string> member_layout_fault(std::span<const std::uint8_t> bytes,
                                               const std::vector<std::string>& names);
