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
  enum class kind {
    unknown_option,      // an option the tool does not have
    missing_value,       // an option given last without its value
    ambiguous_prefix,    // a long prefix that names several options
    leftover_arguments,  // arguments after the options (and no "--" before them)
  };
  kind what;
  // The offending argument; for leftover_arguments, all of them joined by
  // spaces; for ambiguous_prefix, the argument as given.
  std::string argument;
  // For ambiguous_prefix: the long options it could name, as "--name".
  std::vector<std::string> candidates;
};

// Reads `arguments` (the program's name first, as in argv). Reading stops
// at the first argument that is not an option; any left there are an
// error unless a "--" stands before them. Can be called any number of
// times in one process.
std::expected<options, option_error> parse_options(std::span<char* const> arguments);
