// The body of a form post, byte-exact: name=value pairs joined by "&",
// every byte other than an ASCII letter, digit, "_", "." or "-" written as
// "%" and two upper-case hex digits, except the space, written "+".
// libcurl's own escaping differs (it keeps "~" and writes %20), so the
// encoding is ours.
#pragma once

#include <string>
#include <string_view>

#include "common/api_form.h"

std::string form_escape(std::string_view bytes);

// The fields in the order the form holds them.
std::string encode_form(const api_form& form);
