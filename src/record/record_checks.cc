#include "record/record_checks.h"

#include <arpa/inet.h>

#include <array>
#include <charconv>
#include <string_view>

namespace {

constexpr std::array<std::string_view, 12> known_types = {
    "A", "AAAA", "CNAME", "MX", "TXT", "NS", "SRV", "CAA", "PTR", "SPF", "显性URL", "隐性URL"};

constexpr long min_ttl = 1;
constexpr long max_ttl = 604800;

bool is_ipv4(std::string_view text) {
  in_addr address{};
  return inet_pton(AF_INET, std::string(text).c_str(), &address) == 1;
}

bool is_ipv6(std::string_view text) {
  in6_addr address{};
  return inet_pton(AF_INET6, std::string(text).c_str(), &address) == 1;
}

// The TTL goes out as the cell wrote it: "600.0" from a number, "600" from text.
bool is_whole_ttl(std::string_view text) {
  if (text.size() > 2 && text.ends_with(".0")) text.remove_suffix(2);
  long ttl = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ttl);
  return error == std::errc{} && end == text.data() + text.size() && !text.empty() && text[0] != '-' &&
         text[0] != '+' && ttl >= min_ttl && ttl <= max_ttl;
}

// The host as the zone knows it: "@" and an empty host are the apex.
std::string host_key(std::string_view host) { return host.empty() ? "@" : std::string(host); }

}  // namespace

std::vector<record_warning> check_record(const api_form& form) {
  using kind = record_warning::kind;
  std::vector<record_warning> warnings;
  const std::string_view type = form.value("record_type");
  const std::string_view value = form.value("value");
  const std::string_view mx = form.value("mx");
  bool known = false;
  for (auto t : known_types) known = known || t == type;
  if (!known) warnings.push_back({kind::unknown_type});
  if (value.empty()) {
    warnings.push_back({kind::empty_value});
  } else if (type == "A" && !is_ipv4(value)) {
    warnings.push_back({kind::bad_ipv4});
  } else if (type == "AAAA" && !is_ipv6(value)) {
    warnings.push_back({kind::bad_ipv6});
  }
  if (!is_whole_ttl(form.value("ttl"))) warnings.push_back({kind::bad_ttl});
  if (type == "MX" && mx.empty()) warnings.push_back({kind::mx_without_priority});
  if (type != "MX" && !mx.empty()) warnings.push_back({kind::priority_on_other_type});
  if (type == "CNAME" && host_key(form.value("sub_domain")) == "@") warnings.push_back({kind::cname_at_apex});
  return warnings;
}

std::vector<record_warning> zone_checker::add(const api_form& form) {
  using kind = record_warning::kind;
  std::vector<record_warning> warnings;
  const std::size_t index = count_++;
  // Two independent 64-bit hashes over the fields (FNV-1a, and a mix of
  // std::hash), each field closed by its length so that fields cannot run
  // into each other.
  identity id{14695981039346656037ull, 0};
  for (const char* name : {"sub_domain", "record_type", "record_line", "value", "mx", "ttl"}) {
    const std::string_view value = form.value(name);
    for (const char c : value) id.low = (id.low ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    id.low = (id.low ^ value.size()) * 1099511628211ull;
    id.high = id.high * 0x9E3779B97F4A7C15ull + std::hash<std::string_view>{}(value) + value.size();
  }
  const auto [same, fresh_identity] = first_with_identity_.try_emplace(id, index);
  if (!fresh_identity) warnings.push_back({kind::duplicate, same->second});

  const bool is_cname = form.value("record_type") == "CNAME";
  const auto [host, fresh_host] = hosts_.try_emplace(host_key(form.value("sub_domain")));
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
