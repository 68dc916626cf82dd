// The sandbox's DNS service: domains and their records in memory, made by
// Domain.Create and Record.Create forms and refused the way a real DNS API
// refuses them. Knows nothing of HTTP, TLS or faults (sandbox_server.h);
// not thread-safe, its caller holds the lock.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "telmaro-sandbox/form_fields.h"

struct api_reply {
  int http_status = 200;
  std::string body;  // JSON, one line, no line break at the end
};

// {"status":{"code":CODE,"message":MESSAGE}}, the shape of every refusal.
std::string status_body(std::string_view code, std::string_view message);

// Every reply whose status code is "1" says this; the tool's users look for it.
inline constexpr std::string_view success_message = "Action completely success";

class dns_service {
 public:
  // Refuses a missing or repeated field, a credential not of the form
  // ID,token, an empty, invalid or already held domain.
  api_reply create_domain(const form_fields& form);

  // Refuses what create_domain refuses of the credential, a domain the
  // service does not hold, an unknown type, an empty value, an A or AAAA
  // value that is no address, a TTL outside 1..604800, an MX without a
  // priority in 0..65535, an unknown line and an exact duplicate.
  api_reply create_record(const form_fields& form);

  // Every domain with its records, decoded fields as received, one record
  // a line so that a person can read it.
  std::string state_json() const;

 private:
  struct record {
    std::string id, sub_domain, record_type, record_line, value, mx, ttl;
  };
  struct domain {
    std::string id, name;
    std::vector<record> records;
    std::set<std::string> record_keys;  // for the duplicate check
  };

  std::vector<domain> domains_;
  std::map<std::string, std::size_t> domain_index_;  // by lower-case name
  long next_domain_id_ = 1;
  long next_record_id_ = 1;
};
