// The sandbox's DNS service without HTTP: what it refuses, with which
// code, and what it then holds.
#include "telmaro-sandbox/dns_service.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The status code of a reply body.
std::string code_of(const api_reply& reply) {
  // Cuts out the text between this key and the next quote, so a body holding "code":"-4" gives -4.
  // The key must match the form status_body writes, without spaces. A body lacking it gives a text
  // that equals no expected code and shows the body in the failure.
  const std::string key = R"("code":")";
  const std::size_t start = reply.body.find(key);
  if (start == std::string::npos) return "no code in " + reply.body;
  const std::size_t end = reply.body.find('"', start + key.size());
  return reply.body.substr(start + key.size(), end - start - key.size());
}

// A form whose other fields pass the checks, so that a refusal comes from the domain or from what
// the service already holds.
form_fields domain_form(std::string domain) {
  return {{"login_token", "12345,abcdef"}, {"domain", std::move(domain)}, {"format", "json"}, {"lang", "en"}};
}

// The base form that the record tests vary. It must name all ten fields create_record requires,
// because set() only overwrites fields that are there. The empty mx is accepted since the type is
// A.
form_fields record_form() {
  return {{"login_token", "12345,abcdef"}, {"domain", "example.com"}, {"sub_domain", "www"},
          {"record_type", "A"},            {"record_line", "电信"},    {"value", "192.0.2.1"},
          {"mx", ""},                      {"ttl", "600.0"},          {"format", "json"},
          {"lang", "en"}};
}

// Changes the value of every field with this name and adds none, so a misspelled name in a case
// would leave the form as it was.
void set(form_fields& form, const std::string& name, const std::string& value) {
  for (auto& [field, current] : form)
    if (field == name) current = value;
}

TEST(dns_service, creates_domains_and_refuses_bad_ones) {
  struct case_t {
    const char* label;
    form_fields form;
    const char* code;
  };
  // The order matters, as all cases run against one service: the first makes example.com, and the
  // next two are refused with 8 only because it is held by then.
  const case_t cases[] = {
      {"new domain", domain_form("example.com"), "1"},
      {"held already", domain_form("example.com"), "8"},
      {"held, other case", domain_form("Example.COM"), "8"},
      {"Chinese label", domain_form("例子.中国"), "1"},
      {"empty", domain_form(""), "6"},
      {"one label", domain_form("localhost"), "7"},
      {"IPv4 address", domain_form("192.0.2.1"), "7"},
      {"hyphen first", domain_form("-bad.com"), "7"},
      {"empty label", domain_form("bad..com"), "7"},
      {"trailing dot", domain_form("example.org."), "7"},
      {"token only", {{"login_token", "abcdef"}, {"domain", "a.com"}, {"format", "json"}, {"lang", "en"}}, "-1"},
      {"no token", {{"login_token", "12345,"}, {"domain", "a.com"}, {"format", "json"}, {"lang", "en"}}, "-1"},
      {"no ID", {{"login_token", ",abcdef"}, {"domain", "a.com"}, {"format", "json"}, {"lang", "en"}}, "-1"},
      {"ID not digits", {{"login_token", "12a,abc"}, {"domain", "a.com"}, {"format", "json"}, {"lang", "en"}}, "-1"},
      {"no format", {{"login_token", "1,t"}, {"domain", "a.com"}, {"lang", "en"}}, "-4"},
  };
  dns_service service;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const api_reply reply = service.create_domain(c.form);
    EXPECT_EQ(reply.http_status, 200);
    EXPECT_EQ(code_of(reply), c.code) << reply.body;
    // Checks both directions: the success text appears with code 1 and is absent from every
    // refusal.
    EXPECT_EQ(reply.body.find("completely success") != std::string::npos, std::string(c.code) == "1") << reply.body;
  }
}

TEST(dns_service, refuses_records_the_way_a_dns_api_does) {
  // The changes are laid over record_form(); an empty list sends it unchanged.
  struct case_t {
    const char* label;
    std::vector<std::pair<std::string, std::string>> changes;
    const char* code;
  };
  // Each refused case breaks one rule and satisfies the checks that run before it, so the expected
  // code belongs to that rule. The TTL cases show that 600 and 604800.00 count as whole numbers
  // while 600.5 and 6e2 do not.
  const case_t cases[] = {
      {"as the tool sends it", {}, "1"},
      {"TTL without the point", {{"ttl", "600"}}, "1"},
      {"longest TTL", {{"ttl", "604800.00"}}, "1"},
      {"domain in other case", {{"domain", "EXAMPLE.com"}}, "1"},
      {"Jiangsu Telecom", {{"record_line", "江苏电信"}}, "1"},
      {"Jiangxi Telecom", {{"record_line", "江西电信"}}, "1"},
      {"MX with priority", {{"record_type", "MX"}, {"value", "mail.example.com"}, {"mx", "10.0"}}, "1"},
      {"AAAA", {{"record_type", "AAAA"}, {"value", "2001:db8::1"}}, "1"},
      {"forwarding type", {{"record_type", "显性URL"}, {"value", "http://example.net/"}}, "1"},
      {"bad credential", {{"login_token", "abcdef"}}, "-1"},
      {"empty domain", {{"domain", ""}}, "6"},
      {"domain not held", {{"domain", "example.net"}}, "9"},
      {"unknown type", {{"record_type", "ANAME"}}, "10"},
      {"type in lower case", {{"record_type", "a"}}, "10"},
      {"empty value", {{"value", ""}}, "11"},
      {"A not an address", {{"value", "192.0.2"}}, "12"},
      {"AAAA not an address", {{"record_type", "AAAA"}, {"value", "192.0.2.1"}}, "12"},
      {"TTL zero", {{"ttl", "0.0"}}, "13"},
      {"TTL past a week", {{"ttl", "604801"}}, "13"},
      {"TTL with a fraction", {{"ttl", "600.5"}}, "13"},
      {"TTL empty", {{"ttl", ""}}, "13"},
      {"TTL negative", {{"ttl", "-600"}}, "13"},
      {"TTL in exponent form", {{"ttl", "6e2"}}, "13"},
      {"MX without priority", {{"record_type", "MX"}, {"value", "mail.example.com"}}, "14"},
      {"MX priority not a number", {{"record_type", "MX"}, {"value", "mail.example.com"}, {"mx", "high"}}, "15"},
      {"line not offered", {{"record_line", "广东电信"}}, "16"},
      {"line with a space", {{"record_line", "电信 "}}, "16"},
      {"line left empty", {{"record_line", ""}}, "16"},
      {"value not UTF-8", {{"value", "\xC0\xAF"}}, "-6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A new service for each case keeps them independent. With a shared one, the case that changes
    // only the TTL to 600 would be refused with 17, because the TTL is not part of the duplicate
    // key.
    dns_service service;
    // The domain has to be held first, or the cases meant to succeed would end with code 9.
    ASSERT_EQ(code_of(service.create_domain(domain_form("example.com"))), "1");
    form_fields form = record_form();
    for (const auto& [name, value] : c.changes) set(form, name, value);
    const api_reply reply = service.create_record(form);
    EXPECT_EQ(code_of(reply), c.code) << reply.body;
    // No case changes sub_domain, so finding www in the state tells whether the record was stored.
    // It must be there after code 1 and absent after a refusal.
    EXPECT_EQ(service.state_json().find(R"("sub_domain":"www")") != std::string::npos, std::string(c.code) == "1");
  }
}

TEST(dns_service, wants_every_field_exactly_once) {
  dns_service service;
  ASSERT_EQ(code_of(service.create_domain(domain_form("example.com"))), "1");
  form_fields without_mx = record_form();
  // Erasing the pair is what makes the field missing; an empty mx, as record_form() sends it, is a
  // field that was given.
  std::erase_if(without_mx, [](const auto& field) { return field.first == "mx"; });
  EXPECT_EQ(service.create_record(without_mx).body, R"({"status":{"code":"-4","message":"Field mx is missing"}})");
  form_fields twice = record_form();
  // The value is the same as that of the first ttl, so the repetition alone causes the refusal.
  twice.emplace_back("ttl", "600.0");
  EXPECT_EQ(service.create_record(twice).body,
            R"({"status":{"code":"-5","message":"Field ttl is given more than once"}})");
}

// The steps build on one another in a single service, from the first domain to the final state, so
// the ids in the expected texts depend on their order.
TEST(dns_service, holds_each_record_once_with_fields_as_sent) {
  dns_service service;
  ASSERT_EQ(service.create_domain(domain_form("example.com")).body,
            R"({"status":{"code":"1","message":"Action completely success"},"domain":{"id":"1","domain":"example.com"}})");
  EXPECT_EQ(service.create_record(record_form()).body,
            R"({"status":{"code":"1","message":"Action completely success"},"record":{"id":"1","name":"www","status":"enabled"}})");
  // The refused duplicate takes no id, which is why the next record made below has id 2 and not 3.
  EXPECT_EQ(code_of(service.create_record(record_form())), "17");
  form_fields other_line = record_form();
  set(other_line, "record_line", "联通");
  // Another line gives another duplicate key, although the name, type and value are the same.
  EXPECT_EQ(code_of(service.create_record(other_line)), "1");
  // Comparing the whole text pins the layout and the order of creation, shows the TTL still as
  // 600.0, and proves that the duplicate left nothing behind.
  EXPECT_EQ(service.state_json(),
            "{\"domains\":[\n"
            R"({"id":"1","domain":"example.com","records":[)" "\n"
            R"(  {"id":"1","sub_domain":"www","record_type":"A","record_line":"电信","value":"192.0.2.1","mx":"","ttl":"600.0"},)" "\n"
            R"(  {"id":"2","sub_domain":"www","record_type":"A","record_line":"联通","value":"192.0.2.1","mx":"","ttl":"600.0"}]})" "\n"
            "]}\n");
}

}  // namespace
