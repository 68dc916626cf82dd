// What a DNS service is likely to refuse in an export, found before any
// request goes out. The checks only warn: every row is still sent as it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/api_form.h"

struct record_warning {
  enum class kind {
    unknown_type,         // record_type is not one the service knows
    empty_value,
    bad_ipv4,             // an A record whose value is no IPv4 address
    bad_ipv6,             // an AAAA record whose value is no IPv6 address
    bad_ttl,              // not a whole number from 1 to 604800
    mx_without_priority,
    priority_on_other_type,
    cname_at_apex,
    cname_beside_others,  // a CNAME and another record on the same host
    duplicate,            // the same record as an earlier row
  };
  kind what;
  std::size_t earlier = 0;  // for cname_beside_others and duplicate: index of the other record
};

// The fields of a record form that the checks look at.
struct record_fields {
  std::string_view sub_domain, record_type, record_line, value, mx, ttl;
};
record_fields fields_of(const api_form& xls_data);

// Checks that need only the record itself.
std::vector<record_warning> check_record(const record_fields& record);
inline std::vector<record_warning> check_record(const api_form& xls_data) { return check_record(fields_of(xls_data)); }

// Records are told apart by a 128-bit hash of their fields rather than by
// the fields themselves, which for 100,000 records with long TXT values
// would hold tens of MiB; two different records share a hash with odds of
// about 1 in 10^29.
struct zone_identity {
  std::uint64_t low = 0, high = 0;
  bool operator==(const zone_identity&) const = default;
};
struct zone_identity_hash {
  std::size_t operator()(const zone_identity& id) const { return static_cast<std::size_t>(id.low ^ (id.high * 31)); }
};

// Collects the records of a whole export and checks them against each
// other: a CNAME must stand alone on its host, and no record twice.
class zone_checker {
 public:
  // Adds the record as number size() and returns the warnings it raises
  // against the records added before it.
  std::vector<record_warning> add(const record_fields& record);
  std::vector<record_warning> add(const api_form& xls_data) { return add(fields_of(xls_data)); }
  std::size_t size() const { return count_; }

 private:
  struct host_records {
    std::size_t first = 0;        // the host's first record
    std::size_t first_cname = 0;  // valid when has_cname
    bool has_cname = false;
  };
  std::size_t count_ = 0;
  std::unordered_map<zone_identity, std::size_t, zone_identity_hash> first_with_identity_;
  std::unordered_map<std::string, host_records> hosts_;
};
