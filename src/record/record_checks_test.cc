/*
 * Tests the two levels of record checks on forms built by a small helper. check_record is run on
 * single records, mostly with one flaw each, and zone_checker on sequences where a warning depends
 * on what was added before. The zone tests rely on records being numbered from 0 in the order of
 * the add calls, repeats included, because `earlier` refers to those numbers.
 */
#include "record/record_checks.h"

#include <gtest/gtest.h>

namespace {

using kind = record_warning::kind;

// Sets just the six fields that the checks read. The defaults raise no warning on an ordinary
// record, so a test row spells out only what matters to it; "600.0" is how a numeric TTL cell is
// written.
api_form record(std::string host, std::string type, std::string value, std::string mx = "",
                std::string ttl = "600.0", std::string line = "默认") {
  api_form form;
  form.set("sub_domain", host);
  form.set("record_type", type);
  form.set("record_line", line);
  form.set("value", value);
  form.set("mx", mx);
  form.set("ttl", ttl);
  return form;
}

// Drops `earlier`, which check_record leaves at 0, so that whole lists of warnings can be
// compared.
std::vector<kind> kinds(const std::vector<record_warning>& warnings) {
  std::vector<kind> out;
  for (const auto& w : warnings) out.push_back(w.what);
  return out;
}

}  // namespace

TEST(check_record, finds_what_a_service_refuses) {
  struct row {
    const char* label;
    api_form form;
    std::vector<kind> expected;
  } rows[] = {
      {"good A", record("www", "A", "203.0.113.1"), {}},
      {"good AAAA", record("www", "AAAA", "2001:db8::1"), {}},
      {"good MX", record("@", "MX", "mx.example.com.", "10.0"), {}},
      {"TTL as text", record("www", "A", "203.0.113.1", "", "3600"), {}},
      {"unknown type", record("www", "AA", "x"), {kind::unknown_type}},
      {"lower-case type", record("www", "a", "203.0.113.1"), {kind::unknown_type}},
      {"empty value", record("www", "TXT", ""), {kind::empty_value}},
      {"A with a name", record("www", "A", "example.com"), {kind::bad_ipv4}},
      {"A with spaces", record("www", "A", " 203.0.113.1"), {kind::bad_ipv4}},
      {"AAAA with IPv4", record("www", "AAAA", "203.0.113.1"), {kind::bad_ipv6}},
      {"TTL with fraction", record("www", "A", "203.0.113.1", "", "600.5"), {kind::bad_ttl}},
      {"TTL zero", record("www", "A", "203.0.113.1", "", "0.0"), {kind::bad_ttl}},
      {"TTL past a week", record("www", "A", "203.0.113.1", "", "604801.0"), {kind::bad_ttl}},
      {"TTL empty", record("www", "A", "203.0.113.1", "", ""), {kind::bad_ttl}},
      {"MX without priority", record("@", "MX", "mx.example.com."), {kind::mx_without_priority}},
      {"priority on A", record("www", "A", "203.0.113.1", "5.0"), {kind::priority_on_other_type}},
      {"CNAME at apex", record("@", "CNAME", "other.example."), {kind::cname_at_apex}},
      {"CNAME on empty host", record("", "CNAME", "other.example."), {kind::cname_at_apex}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    // The whole list is compared, so an extra warning fails the row too. The type "a" gives
    // unknown_type alone, because types are matched exactly and the address checks run only for
    // "A" and "AAAA".
    EXPECT_EQ(kinds(check_record(r.form)), r.expected);
  }
}

TEST(zone_checker, cname_stands_alone_and_rows_repeat_once) {
  zone_checker zone;
  EXPECT_TRUE(zone.add(record("www", "A", "203.0.113.1")).empty());     // 0
  auto cname = zone.add(record("www", "CNAME", "cdn.example."));         // 1
  ASSERT_EQ(cname.size(), 1u);
  EXPECT_EQ(cname[0].what, kind::cname_beside_others);
  // A new CNAME is reported against the first record of its host, here the A record 0.
  EXPECT_EQ(cname[0].earlier, 0u);
  EXPECT_TRUE(zone.add(record("mail", "CNAME", "mx.example.")).empty());  // 2
  auto after_cname = zone.add(record("mail", "TXT", "x"));                // 3
  ASSERT_EQ(after_cname.size(), 1u);
  // A record that joins a host with a CNAME is reported against that CNAME, number 2.
  EXPECT_EQ(after_cname[0].earlier, 2u);
  // www has held a CNAME since record 1, but a repeated record skips the host check, so the clash
  // is not reported again.
  auto repeated = zone.add(record("www", "A", "203.0.113.1"));            // 4: only a duplicate
  ASSERT_EQ(repeated.size(), 1u);
  EXPECT_EQ(repeated[0].what, kind::duplicate);
  EXPECT_EQ(repeated[0].earlier, 0u);
  // The line is part of a record's identity but not of its host's. This record is therefore no
  // duplicate of 0, yet it still shares www with the CNAME.
  EXPECT_TRUE(zone.add(record("www", "A", "203.0.113.1", "", "600.0", "电信")).size() == 1u);  // other line: CNAME clash only
  EXPECT_TRUE(zone.add(record("ftp", "A", "203.0.113.2")).empty());
  EXPECT_TRUE(zone.add(record("ftp", "A", "203.0.113.3")).empty());
  // Repeats and clashing records count as well: eight calls to add, eight records.
  EXPECT_EQ(zone.size(), 8u);
}

TEST(zone_checker, a_large_zone_keeps_every_record_and_host_apart) {
  // Enough records for the tables to grow many times; fields that differ
  // in one byte, in the tail and across field boundaries.
  zone_checker zone;
  constexpr std::size_t count = 20'000;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    ASSERT_TRUE(zone.add(record("h" + n, "TXT", "v" + n)).empty()) << i;
  }
  // Host h1 now has two TXT records, which is allowed because neither is a CNAME.
  EXPECT_TRUE(zone.add(record("h1", "TXT", "v12")).empty());  // "h1"+"v12" is not "h11"+"v2"
  for (std::size_t i = 0; i < count; i += 997) {
    const std::string n = std::to_string(i);
    const auto again = zone.add(record("h" + n, "TXT", "v" + n));
    ASSERT_EQ(again.size(), 1u) << i;
    EXPECT_EQ(again[0].what, kind::duplicate);
    // The first loop added record i as number i, and a repeat leaves the stored number alone, so
    // the first occurrence is the one reported.
    EXPECT_EQ(again[0].earlier, i);
    const auto cname = zone.add(record("h" + n, "CNAME", "c.example."));
    ASSERT_EQ(cname.size(), 1u) << i;
    EXPECT_EQ(cname[0].what, kind::cname_beside_others);
    // The repeat just added did not change the host's first record either, so the CNAME is
    // reported against i and not against the repeat.
    EXPECT_EQ(cname[0].earlier, i);
  }
}

TEST(zone_checker, empty_fields_hash_and_reserving_changes_nothing) {
  zone_checker zone;
  zone.reserve(4);
  EXPECT_TRUE(zone.add(api_form{}).empty());  // every field empty: no data pointer anywhere
  // Six empty fields give the same identity again, so this is a duplicate of record 0.
  const auto again = zone.add(api_form{});
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].what, kind::duplicate);
  // This shares the apex with the empty records, but its type and value make it a new record, and
  // with no CNAME on that host nothing clashes.
  EXPECT_TRUE(zone.add(record("", "A", "203.0.113.1")).empty());
}
