// JSON string literals for the sandbox's replies, state and request log.
// The harness in tests/support reads them back; the two sides agree on one
// extension, below, so that raw bytes survive the trip.
#pragma once

#include <string>
#include <string_view>

// Appends `text` as a quoted JSON string. Valid UTF-8 stays as it is, so
// Chinese line names read well in the state. A byte that is not part of a
// valid UTF-8 character is written \u00XX with XX the byte's value, so a
// reader that maps \u00XX back to that one byte gets the exact bytes.
void append_json_string(std::string& out, std::string_view text);

// `text` as a quoted JSON string.
std::string json_string(std::string_view text);
