#include "record/record_checks.h"

#include <array>
#include <charconv>
#include <cstring>
#include <string_view>

#include "common/ip_literal.h"

namespace {

constexpr std::array<std::string_view, 12> known_types = {
    "A", "AAAA", "CNAME", "MX", "TXT", "NS", "SRV", "CAA", "PTR", "SPF", "显性URL", "隐性URL"};

constexpr long min_ttl = 1;
constexpr long max_ttl = 604800;

// The TTL goes out as the cell wrote it: "600.0" from a number, "600" from text.
bool is_whole_ttl(std::string_view text) {
  if (text.size() > 2 && text.ends_with(".0")) text.remove_suffix(2);
  long ttl = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ttl);
  return error == std::errc{} && end == text.data() + text.size() && !text.empty() && text[0] != '-' &&
         text[0] != '+' && ttl >= min_ttl && ttl <= max_ttl;
}

// The host as the zone knows it: "@" and an empty host are the apex.
std::string_view host_key(std::string_view host) { return host.empty() ? "@" : host; }

// Two independent 64-bit lanes over the field, eight bytes at a time,
// each field closed by its length so that fields cannot run into each
// other. Each step of either lane is a bijection of its state for a
// given word, so two fields that differ in one word always leave
// different states.
void mix_word(identity& id, std::uint64_t word) {
  id.low = (id.low ^ word) * 0x9E3779B97F4A7C15ull;
  id.low ^= id.low >> 29;
  id.high = (id.high + word) * 0xC2B2AE3D27D4EB4Full;
  id.high = (id.high << 31) | (id.high >> 33);
}

void add_to_identity(identity& id, std::string_view field) {
  std::size_t at = 0;
  for (; at + 8 <= field.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, field.data() + at, 8);
    mix_word(id, word);
  }
  std::uint64_t tail = 0;
  // An empty field may have no data pointer at all; memcpy must not see it.
  if (at < field.size()) std::memcpy(&tail, field.data() + at, field.size() - at);
  mix_word(id, tail);
  mix_word(id, field.size());
}

}  // namespace

record_fields fields_of(const api_form& form) {
  return {form.value("sub_domain"), form.value("record_type"), form.value("record_line"),
          form.value("value"),      form.value("mx"),          form.value("ttl")};
}

std::vector<record_warning> check_record(const record_fields& record) {
  using kind = record_warning::kind;
  std::vector<record_warning> warnings;
  const std::string_view type = record.record_type;
  const std::string_view value = record.value;
  const std::string_view mx = record.mx;
  bool known = false;
  for (auto t : known_types) known = known || t == type;
  if (!known) warnings.push_back({kind::unknown_type});
  if (value.empty()) {
    warnings.push_back({kind::empty_value});
  } else if (type == "A" && !is_ipv4_literal(value)) {
    warnings.push_back({kind::bad_ipv4});
  } else if (type == "AAAA" && !is_ipv6_literal(value)) {
    warnings.push_back({kind::bad_ipv6});
  }
  if (!is_whole_ttl(record.ttl)) warnings.push_back({kind::bad_ttl});
  if (type == "MX" && mx.empty()) warnings.push_back({kind::mx_without_priority});
  if (type != "MX" && !mx.empty()) warnings.push_back({kind::priority_on_other_type});
  if (type == "CNAME" && host_key(record.sub_domain) == "@") warnings.push_back({kind::cname_at_apex});
  return warnings;
}

void zone_checker::reserve(std::size_t records) {
  first_with_identity_.reserve(records);
  hosts_.reserve(records);
}

std::vector<record_warning> zone_checker::add(const record_fields& record) {
  using kind = record_warning::kind;
  identity record_identity, host_identity;
  for (const std::string_view field :
       {record.sub_domain, record.record_type, record.record_line, record.value, record.mx, record.ttl})
    add_to_identity(record_identity, field);
  add_to_identity(host_identity, host_key(record.sub_domain));
  const bool is_cname = record.record_type == "CNAME";

  std::vector<record_warning> warnings;
  // Record numbers are kept in 32 bits; no workbook that fits in memory
  // holds 2^32 rows.
  const auto index = static_cast<std::uint32_t>(count_++);
  const auto [same, fresh_identity] = first_with_identity_.try_emplace(record_identity, index);
  if (!fresh_identity) warnings.push_back({kind::duplicate, same->second});

  const auto [host, fresh_host] = hosts_.try_emplace(host_identity);
  host_records& records = host->second;
  if (fresh_host) {
    records.first = index;
  } else if (fresh_identity) {
    // A CNAME must be the host's only record (a repeated row is reported once, as a duplicate).
    if (is_cname) warnings.push_back({kind::cname_beside_others, records.first});
    else if (records.has_cname) warnings.push_back({kind::cname_beside_others, records.first_cname});
  }
  if (is_cname && !records.has_cname) {
    records.has_cname = true;
    records.first_cname = index;
  }
  return warnings;
}
