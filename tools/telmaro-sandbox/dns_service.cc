// Domain.Create and Record.Create of the sandbox's DNS service. Checks run
// in a fixed order (fields, credential, domain, then the record's own
// fields) so that each refusal names the first fault, as a real API does.
#include "telmaro-sandbox/dns_service.h"

#include <expected>
#include <initializer_list>

#include "common/utf8.h"
#include "telmaro-sandbox/json_text.h"
#include "telmaro-sandbox/line_names.h"
#include "telmaro-sandbox/record_rules.h"

namespace {

// Turns decoded forms into domains and records held in memory and answers each with a JSON status
// body. Both create operations pass the form through required_fields first, whose error is a
// finished reply to hand straight back, then run their own checks, and add an entry only once
// these have passed. domains_ keeps the data in order of creation and domain_index_ maps a
// lower-cased name to a position in it, so entries must stay where they are. Refusals travel as
// HTTP 200 too, so a client has to read the status code in the body.
api_reply refuse(std::string_view code, std::string_view message) {
  return {200, status_body(code, message)};
}

bool is_valid_utf8(std::string_view text) {
  while (!text.empty()) {
    // A length of 0 marks bytes that begin no valid character. Returning here also keeps the loop
    // from standing still, since removing 0 bytes would never empty the view.
    const std::size_t length = utf8_char_length(text);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

using field_map = std::map<std::string, std::string, std::less<>>;

// Each of `names` given exactly once as UTF-8 text; fields not named are
// ignored, as services ignore parameters they do not know.
std::expected<field_map, api_reply> required_fields(const form_fields& form,
                                                    std::initializer_list<std::string_view> names) {
  field_map values;
  for (const std::string_view name : names) {
    const std::string field(name);
    const std::size_t count = count_field(form, name);
    if (count == 0) return std::unexpected(refuse("-4", "Field " + field + " is missing"));
    if (count > 1) return std::unexpected(refuse("-5", "Field " + field + " is given more than once"));
    // The count is exactly 1 here, so find_field has a field to point to and the dereference
    // holds.
    const std::string& value = *find_field(form, name);
    if (!is_valid_utf8(value)) return std::unexpected(refuse("-6", "Field " + field + " is not valid UTF-8"));
    values.emplace(field, value);
  }
  return values;
}

// Only A to Z change, so Example.COM becomes example.com while the bytes of a Chinese label pass
// through as they are.
std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// {"status":{"code":"1",...},"NAME":OBJECT}
api_reply success(std::string_view name, std::string_view object) {
  return {200, R"({"status":{"code":"1","message":)" + json_string(success_message) + "}," +
                   json_string(name) + ":" + std::string(object) + "}"};
}

const api_reply login_refusal = refuse("-1", "Login token is not of the form ID,token");

}  // namespace

std::string status_body(std::string_view code, std::string_view message) {
  return R"({"status":{"code":)" + json_string(code) + R"(,"message":)" + json_string(message) + "}}";
}

api_reply dns_service::create_domain(const form_fields& form) {
  // The order of the names decides which fault is reported: a form lacking both domain and format
  // is refused for domain. The values of format and lang are checked for UTF-8 and not used
  // further.
  const auto fields = required_fields(form, {"login_token", "domain", "format", "lang"});
  if (!fields) return fields.error();
  const field_map& f = *fields;
  if (!is_login_token(f.at("login_token"))) return login_refusal;
  const std::string& name = f.at("domain");
  if (name.empty()) return refuse("6", "Domain name is empty");
  if (!is_domain_name(name)) return refuse("7", "Domain name is invalid");
  const std::string key = lower_ascii(name);
  if (domain_index_.contains(key)) return refuse("8", "Domain already exists");

  // The index entry comes before push_back because size() is then the position the new domain is
  // about to take, 0 for the first one.
  domain_index_.emplace(key, domains_.size());
  // The name is kept as sent and only the key is lower case, so a domain made as Example.COM is
  // shown that way yet still blocks example.com.
  domains_.push_back({std::to_string(next_domain_id_++), name, {}, {}});
  const domain& made = domains_.back();
  return success("domain", R"({"id":)" + json_string(made.id) + R"(,"domain":)" + json_string(made.name) + "}");
}

api_reply dns_service::create_record(const form_fields& form) {
  const auto fields = required_fields(form, {"login_token", "domain", "sub_domain", "record_type",
                                             "record_line", "value", "mx", "ttl", "format", "lang"});
  if (!fields) return fields.error();
  // required_fields put each name listed above into the map, so at() does not throw for them.
  const field_map& f = *fields;
  if (!is_login_token(f.at("login_token"))) return login_refusal;
  if (f.at("domain").empty()) return refuse("6", "Domain name is empty");
  const auto held = domain_index_.find(lower_ascii(f.at("domain")));
  if (held == domain_index_.end()) return refuse("9", "Domain does not exist");

  const std::string& type = f.at("record_type");
  const std::string& value = f.at("value");
  const std::string& mx = f.at("mx");
  if (!is_record_type(type)) return refuse("10", "Record type is unknown");
  if (value.empty()) return refuse("11", "Record value is empty");
  if (!is_value_for_type(type, value)) return refuse("12", "Record value is not a valid address for type " + type);
  if (!whole_number(f.at("ttl"), 1, 604800)) return refuse("13", "TTL must be a whole number from 1 to 604800");
  // Only MX records have mx checked; for other types its text is stored as received.
  if (type == "MX" && mx.empty()) return refuse("14", "MX record needs a priority");
  if (type == "MX" && !whole_number(mx, 0, 65535)) return refuse("15", "MX priority must be a whole number from 0 to 65535");
  if (!is_line_name(f.at("record_line"))) return refuse("16", "Record line is unknown");

  domain& target = domains_[held->second];
  // mx and ttl are not part of the key, so the same record with another TTL is still a duplicate,
  // while www and WWW are two records. The separators must be chars: "\0" as a string literal
  // would append nothing.
  std::string key = f.at("sub_domain") + '\0' + type + '\0' + f.at("record_line") + '\0' + value;
  // insert tests for the key and remembers it in one step. It has to be the last check, since a
  // refusal after it would leave a key without a record.
  if (!target.record_keys.insert(std::move(key)).second) return refuse("17", "Record already exists");
  target.records.push_back({std::to_string(next_record_id_++), f.at("sub_domain"), type,
                            f.at("record_line"), value, mx, f.at("ttl")});
  const record& made = target.records.back();
  return success("record", R"({"id":)" + json_string(made.id) + R"(,"name":)" +
                               json_string(made.sub_domain) + R"(,"status":"enabled"})");
}

std::string dns_service::state_json() const {
  std::string out = "{\"domains\":[";
  for (std::size_t d = 0; d < domains_.size(); ++d) {
    const domain& held = domains_[d];
    // The separator goes before each entry, so no comma follows the last one, and a service
    // without domains still gives a valid empty array.
    out += d == 0 ? "\n" : ",\n";
    out += R"({"id":)" + json_string(held.id) + R"(,"domain":)" + json_string(held.name) + R"(,"records":[)";
    for (std::size_t r = 0; r < held.records.size(); ++r) {
      const record& rec = held.records[r];
      out += r == 0 ? "\n  " : ",\n  ";
      out += R"({"id":)" + json_string(rec.id) + R"(,"sub_domain":)" + json_string(rec.sub_domain) +
             R"(,"record_type":)" + json_string(rec.record_type) + R"(,"record_line":)" +
             json_string(rec.record_line) + R"(,"value":)" + json_string(rec.value) + R"(,"mx":)" +
             json_string(rec.mx) + R"(,"ttl":)" + json_string(rec.ttl) + "}";
    }
    out += "]}";
  }
  out += "\n]}\n";
  return out;
}
