// The service's rules for single field values: credential, domain name,
// record type, TTL and priority numbers, addresses. Which field gets which
// rule, and the reply to a failed one, is dns_service.cc's.
#pragma once

#include <optional>
#include <string_view>

// True for "ID,token": ID one or more ASCII digits, token not empty.
bool is_login_token(std::string_view text);

// True for a zone name: two or more dot-separated labels of 1 to 63 bytes,
// at most 253 bytes in all; a label holds ASCII letters, digits, hyphens
// (not first or last) or non-ASCII characters; the last label is not all
// digits, so an IPv4 address is no domain.
bool is_domain_name(std::string_view text);

// True for a record type the service creates, matched exactly (upper case).
bool is_record_type(std::string_view type);

// The value of a whole number written in decimal, optionally followed by a
// point and zeros ("600" and "600.0" alike, as a spreadsheet writes it),
// when it lies in [low, high]; nullopt otherwise (signs, spaces, fractions
// and empty text included).
std::optional<long> whole_number(std::string_view text, long low, long high);

// False when `type` is A or AAAA and `value` is not an IPv4 or IPv6 address
// respectively; true for every other type.
bool is_value_for_type(std::string_view type, std::string_view value);
