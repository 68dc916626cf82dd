#include "app/options.h"

#include <getopt.h>


namespace {

// Leading "+": stop at the first non-option. Leading ":": report a missing
// value as ':' and print nothing (opterr = 0 silences the rest).
constexpr char short_options[] = "+:ht:d:f:pu";

// --version has no short form.
constexpr int version_option = 0x100;

// No two names may share a first letter: the prefixes --t, --d and --f
// must keep naming token, domain and file.
constexpr option long_options[] = {
    {"domain",  required_argument, nullptr, 'd'},
    {"file",    required_argument, nullptr, 'f'},
    {"preview", no_argument,       nullptr, 'p'},
    {"token",   required_argument, nullptr, 't'},
    {"utf8",    no_argument,       nullptr, 'u'},
    {"version", no_argument,       nullptr, version_option},
    {nullptr,   0,                 nullptr, 0},
};

std::string offending_argument(std::span<char* const> arguments, int index) {
  if (index > 0 && static_cast<std::size_t>(index) <= arguments.size() && arguments[index - 1] != nullptr)
    return arguments[index - 1];
  return {};
}

}  // namespace

std::expected<options, option_error> parse_options(std::span<char* const> arguments) {
  options parsed;
  // getopt_long wants a mutable argv and keeps state between calls;
  // optind = 0 makes glibc start over completely.
  std::vector<char*> argv(arguments.begin(), arguments.end());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(arguments.size());
  optind = 0;
  opterr = 0;
  for (;;) {
    const int previous_index = optind == 0 ? 1 : optind;
    const int option = getopt_long(argc, argv.data(), short_options, long_options, nullptr);
    if (option == -1) break;
    switch (option) {
      case 'h':
        ++parsed.help_requests;
        break;
      case 't':
        parsed.login_token = optarg;
        break;
      case 'd':
        parsed.domain_name = optarg;
        break;
      case 'f':
        parsed.file_name = optarg;
        break;
      case 'p':
        parsed.preview = true;
        break;
      case 'u':
        parsed.utf8 = true;
        break;
      case version_option:
        parsed.version = true;
        break;
      case ':':
        return std::unexpected(option_error{option_error::kind::missing_value,
                                            offending_argument(arguments, optind)});
      default:
        // Unknown options and (with more options) ambiguous long prefixes.
        return std::unexpected(option_error{option_error::kind::unknown_option,
                                            optopt != 0 ? std::string{'-', static_cast<char>(optopt)}
                                                        : offending_argument(arguments, previous_index + 1)});
    }
  }
  return parsed;
}
