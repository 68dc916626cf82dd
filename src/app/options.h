// The command line: -t/--token, -d/--domain, -f/--file and -h, plus
// -p/--preview, -u/--utf8 and --version, read under
// the usual short and long option rules (grouped short options, long
// options shortened to an unambiguous prefix, reading stops at the first
// argument that is not an option). Nothing here prints.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <vector>

struct options {
  std::string login_token;  // -t: ID and token joined by a comma, used as given
  std::string domain_name;  // -d
  std::string file_name;    // -f
  int help_requests = 0;    // how many times -h was given
  bool preview = false;     // -p: show the requests instead of sending them
  bool utf8 = false;        // -u: write UTF-8 instead of GBK
  bool version = false;     // --version
};

// The -t value that means "read the credential from standard input".
inline constexpr const char* token_from_stdin = "-";

struct option_error {
  enum class kind { unknown_option, missing_value };
  kind what;
  std::string argument;  // the offending argument, for tests
};

// Reads `arguments` (the program's name first, as in argv). Can be called
// any number of times in one process.
std::expected<options, option_error> parse_options(std::span<char* const> arguments);
