// Wraps bytes in a one-member zip archive, stored without compression, so
// a fuzz target can hand the sheet XML to the .xlsx reader the way a
// package does.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

std::vector<std::uint8_t> stored_zip(std::string_view name, std::span<const std::uint8_t> data);
