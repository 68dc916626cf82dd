/*
 * Drives parse_options with lists of arguments and compares the values or the error it gives. Each
 * list goes through one helper that adds the program's name, so the tables hold only what a person
 * would type. Many calls run in one process, so the tests also rely on each call resetting the
 * state getopt keeps.
 */
#include "app/options.h"

#include <gtest/gtest.h>

namespace {

// A row that expects success can stop after `file`, as the last two fields have defaults; one that
// expects an error gives empty strings and 0 only to reach `error`.
struct parse_case {
  const char* label;
  std::vector<std::string> args;
  // Expected on success; `error` set means an option error is expected.
  std::string token, domain, file;
  int help = 0;
  bool error = false;
};

// Takes `args` by value because argv points into its strings, which must be writable and live
// until the call ends. The result holds strings of its own and can outlive them. No null ends argv
// here, since parse_options adds one to its own copy.
std::expected<options, option_error> parse(std::vector<std::string> args) {
  std::vector<char*> argv{const_cast<char*>("orvik2telmaro")};
  for (auto& a : args) argv.push_back(a.data());
  return parse_options(argv);
}

}  // namespace

TEST(parse_options, follows_the_short_and_long_option_rules) {
  // An option that needs a value takes the next argument whatever it looks like: in "-t -d -f x"
  // the token is "-d" and no domain is set. In "-t -- e.com" the "--" is likewise the token, so
  // "e.com" is left over and refused, while "-t 1,a -- -d e.com" passes with the domain still
  // empty.
  const parse_case cases[] = {
      {"all three", {"-t", "1,abc", "-d", "example.com", "-f", "x.xlsx"}, "1,abc", "example.com", "x.xlsx"},
      {"values glued to letters", {"-t1,abc", "-dexample.com", "-fx.xlsx"}, "1,abc", "example.com", "x.xlsx"},
      {"value that looks like an option", {"-t", "-d", "-f", "x"}, "-d", "", "x"},
      {"long forms", {"--token", "1,a", "--domain=example.com", "--file", "x"}, "1,a", "example.com", "x"},
      {"unambiguous prefixes", {"--t=1,a", "--dom=example.com", "--f", "x"}, "1,a", "example.com", "x"},
      {"grouped -h and -f", {"-hf", "x.xlsx"}, "", "", "x.xlsx", 1},
      {"-h alone", {"-h"}, "", "", "", 1},
      {"-h twice", {"-h", "-hh"}, "", "", "", 3},
      {"later value wins", {"-t", "1,a", "-t", "2,b"}, "2,b", "", ""},
      {"empty value is kept empty", {"-d", "", "-t", "1,a"}, "1,a", "", ""},
      {"arguments before the options", {"x.xlsx", "-f", "y", "-t", "1,a", "-d", "e.com"}, "", "", "", 0, true},
      {"a path then -p", {"-f", "x.xlsx", "extra", "-p"}, "", "", "", 0, true},
      {"a lone dash is an argument left over", {"-t", "1,a", "-", "-d", "e.com"}, "", "", "", 0, true},
      {"what follows -- is ignored", {"-t", "1,a", "--", "-d", "e.com"}, "1,a", "", ""},
      {"a trailing -- is fine", {"-t", "1,a", "--"}, "1,a", "", ""},
      {"-- as the value of -t ends nothing", {"-t", "--", "e.com"}, "", "", "", 0, true},
      {"value with comma and spaces unchanged", {"-t", " 1 , a "}, " 1 , a ", "", ""},
      {"--help is unknown", {"--help"}, "", "", "", 0, true},
      {"unknown short option after -h", {"-h", "-x"}, "", "", "", 0, true},
      {"unknown long option", {"--tokens=1"}, "", "", "", 0, true},
      {"-t last with no value", {"-d", "e.com", "-t"}, "", "", "", 0, true},
      {"--file last with no value", {"--file"}, "", "", "", 0, true},
      {"long option without value takes none", {"--domain="}, "", "", ""},
      {"-h takes no long form", {"--h"}, "", "", "", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto parsed = parse(c.args);
    // Must be an ASSERT, since `parsed->` may not be used without a value; it ends the test at the
    // first row that differs, which the trace names.
    ASSERT_EQ(parsed.has_value(), !c.error);
    if (c.error) continue;
    EXPECT_EQ(parsed->login_token, c.token);
    EXPECT_EQ(parsed->domain_name, c.domain);
    EXPECT_EQ(parsed->file_name, c.file);
    EXPECT_EQ(parsed->help_requests, c.help);
  }
}

TEST(parse_options, reports_what_was_wrong) {
  auto missing = parse({"-d", "e.com", "-t"});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().what, option_error::kind::missing_value);
  // The h is accepted first and the x then refused, so the error names "-x" and not the group as
  // typed.
  auto unknown = parse({"-hx"});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().what, option_error::kind::unknown_option);
  EXPECT_EQ(unknown.error().argument, "-x");
}

// The arguments named in an error may hold the credential, typed in the
// wrong place or split by a space: those words are never repeated.
TEST(parse_options, names_what_is_left_over_without_the_credential) {
  // `shown` is also the trace label. In the row with "12345," the token ends at its comma and
  // counts as incomplete, so the first word left over, "secret", is masked while "-f x" stays
  // readable. In the rows that start with "x.xlsx" reading stops before -t, so the masking has to
  // recognise the token options itself.
  struct row {
    std::vector<std::string> args;
    option_error::kind what;
    std::string shown;
  } rows[] = {
      {{"-f", "x.xlsx", "extra", "-p"}, option_error::kind::leftover_arguments, "extra -p"},
      {{"x.xlsx", "-t", "1,secret", "-d", "e.com"}, option_error::kind::leftover_arguments, "x.xlsx -t *** -d e.com"},
      {{"x.xlsx", "-t1,secret", "--token=2,secret", "--tok", "3,secret"},
       option_error::kind::leftover_arguments, "x.xlsx -t*** --token=*** --tok ***"},
      {{"-t", "12345,", "secret", "-f", "x"}, option_error::kind::leftover_arguments, "*** -f x"},
      {{"-t", "12345", ",secret"}, option_error::kind::leftover_arguments, "***"},
      {{"-f", "x", "a,b"}, option_error::kind::leftover_arguments, "***"},
      {{"--tokne=1,secret"}, option_error::kind::unknown_option, "--tokne"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.shown);
    const auto parsed = parse(r.args);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().what, r.what);
    EXPECT_EQ(parsed.error().argument, r.shown);
  }
}

TEST(parse_options, preview_utf8_and_version_keep_the_old_prefixes) {
  // In "-upt1,a" the u and p are flags and t takes the rest of the word, "1,a"; in "-pf x.xlsx"
  // nothing follows the f, so it takes the next argument.
  struct row {
    const char* label;
    std::vector<std::string> args;
    bool preview, utf8, version;
    std::string token, file;
    bool error = false;
  } rows[] = {
      {"grouped -pu", {"-pu"}, true, true, false, "", ""},
      {"grouped -pf with a path", {"-pf", "x.xlsx"}, true, false, false, "", "x.xlsx"},
      {"grouped -upt with a glued value", {"-upt1,a"}, true, true, false, "1,a", ""},
      {"long forms", {"--preview", "--utf8", "--version"}, true, true, true, "", ""},
      {"prefixes of the new options", {"--pre", "--u", "--v"}, true, true, true, "", ""},
      {"--t still names --token", {"--t", "1,a"}, false, false, false, "1,a", ""},
      {"--f still names --file", {"--f=x"}, false, false, false, "", "x"},
      {"-t - is kept for the run to read", {"-t", "-"}, false, false, false, "-", ""},
      {"-v is no option", {"-v"}, false, false, false, "", "", true},
      {"--version takes no value", {"--version=1"}, false, false, false, "", "", true},
      {"unknown option after -p", {"-p", "-x"}, false, false, false, "", "", true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    const auto parsed = parse(r.args);
    ASSERT_EQ(parsed.has_value(), !r.error);
    if (r.error) continue;
    EXPECT_EQ(parsed->preview, r.preview);
    EXPECT_EQ(parsed->utf8, r.utf8);
    EXPECT_EQ(parsed->version, r.version);
    EXPECT_EQ(parsed->login_token, r.token);
    EXPECT_EQ(parsed->file_name, r.file);
  }
}
