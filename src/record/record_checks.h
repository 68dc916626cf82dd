// What a DNS service is likely to refuse in an export, found before any
// request goes out. The checks only warn: every row is still sent as it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/api_form.h"
#include "record/identity_map.h"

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

// Collects the records of a whole export and checks them against each
// other: a CNAME must stand alone on its host, and no record twice.
class zone_checker {
 public:
  // Adds the record as number size() and returns the warnings it raises
  // against the records added before it.
  std::vector<record_warning> add(const record_fields& record) { return add(prepare(record)); }
  std::vector<record_warning> add(const api_form& xls_data) { return add(fields_of(xls_data)); }

  // The same in two steps: prepare() works out what the record is known
  // by and starts fetching where that is kept; add() then finds it there.
  // Other work done in between is work done while memory answers.
  struct prepared_record {
    identity record, host;
    bool is_cname = false;
  };
  prepared_record prepare(const record_fields& record) const;
  std::vector<record_warning> add(const prepared_record& record);
  std::size_t size() const { return count_; }

 private:
  // Record numbers are kept in 32 bits, so that more slots fit in the
  // caches; no workbook that fits in memory holds 2^32 rows.
  struct host_records {
    std::uint32_t first = 0;        // the host's first record
    std::uint32_t first_cname = 0;  // valid when has_cname
    bool has_cname = false;
  };
  std::size_t count_ = 0;
  // Records and hosts are told apart by a 128-bit hash rather than by
  // their text, which for 100,000 records with long TXT values would hold
  // tens of MiB.
  identity_map<std::uint32_t> first_with_identity_;
  identity_map<host_records> hosts_;
};
