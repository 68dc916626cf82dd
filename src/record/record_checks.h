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

// Two 64-bit hashes of one thing, which together tell things apart with
// odds of about 1 in 10^29 of mistaking two for one.
struct identity {
  std::uint64_t low = 0, high = 0;
  bool operator==(const identity&) const = default;
};

struct identity_hash {
  std::size_t operator()(const identity& id) const { return static_cast<std::size_t>(id.low ^ id.high); }
};

// Collects the records of a whole export and checks them against each
// other: a CNAME must stand alone on its host, and no record twice.
class zone_checker {
 public:
  // Makes room for `records` records (and as many hosts) at once.
  void reserve(std::size_t records);

  // Adds the record as number size() and returns the warnings it raises
  // against the records added before it.
  std::vector<record_warning> add(const record_fields& record);
  std::vector<record_warning> add(const api_form& xls_data) { return add(fields_of(xls_data)); }
  std::size_t size() const { return count_; }

 private:
  struct host_records {
    std::uint32_t first = 0;        // the host's first record
    std::uint32_t first_cname = 0;  // valid when has_cname
    bool has_cname = false;
  };
  std::size_t count_ = 0;
  // Records and hosts are told apart by a 128-bit hash rather than by
  // their text, so that the checker does not hold a second copy of every
  // value (long TXT values included) of a big export.
  std::unordered_map<identity, std::uint32_t, identity_hash> first_with_identity_;
  std::unordered_map<identity, host_records, identity_hash> hosts_;
};
