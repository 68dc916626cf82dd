#include "app/options.h"

#include <getopt.h>

#include <algorithm>
#include <string_view>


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

// The long options whose names start with what `argument` ("--dom=x")
// gives before its "=".
std::vector<std::string> long_options_named_by(std::string_view argument) {
  std::vector<std::string> names;
  if (!argument.starts_with("--")) return names;
  argument.remove_prefix(2);
  const std::string_view prefix = argument.substr(0, argument.find('='));
  if (prefix.empty()) return names;
  for (const option& known : long_options)
    if (known.name != nullptr && std::string_view(known.name).starts_with(prefix))
      names.push_back("--" + std::string(known.name));
  return names;
}

// An unknown "--name=value" is named without its value: it may be a
// mistyped --token with the credential in it.
option_error unknown_or_ambiguous(std::string argument) {
  if (argument.starts_with("--")) argument.resize(std::min(argument.size(), argument.find('=')));
  std::vector<std::string> candidates = long_options_named_by(argument);
  if (candidates.size() > 1)
    return {option_error::kind::ambiguous_prefix, std::move(argument), std::move(candidates)};
  return {option_error::kind::unknown_option, std::move(argument), {}};
}

bool is_token_option(std::string_view argument) {
  if (argument.starts_with("--")) {
    const std::string_view name = argument.substr(2, argument.find('=') - 2);
    return !name.empty() && std::string_view("token").starts_with(name);
  }
  return argument.starts_with("-t");
}

// The arguments left over, as they may be shown: anything that may hold
// the credential is "***" (a -t value, a word with a comma, and the first
// word after the options when the -t value lacks its token, as when a
// space split "ID, token" in two).
std::string shown_leftovers(std::span<char* const> words, bool token_incomplete) {
  std::string shown;
  bool value_follows = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string_view word = words[i];
    if (!shown.empty()) shown += ' ';
    const bool secret = value_follows || word.find(',') != std::string_view::npos || (i == 0 && token_incomplete);
    const bool token_option = !value_follows && is_token_option(word);
    value_follows = false;
    if (token_option) {
      const bool glued = word.starts_with("--") ? word.find('=') != std::string_view::npos : word.size() > 2;
      shown += glued ? std::string(word.substr(0, word.starts_with("--") ? word.find('=') + 1 : 2)) + "***"
                     : std::string(word);
      value_follows = !glued;
    } else if (secret) {
      shown += "***";
    } else {
      shown += word;
    }
  }
  return shown;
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
  // Where the last option's value stood when it was a whole argument of
  // its own: a "--" there is a value, not the end of the options.
  const char* last_value = nullptr;
  for (;;) {
    const int previous_index = optind == 0 ? 1 : optind;
    const int option = getopt_long(argc, argv.data(), short_options, long_options, nullptr);
    if (option == -1) break;
    last_value = optarg;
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
                                            offending_argument(arguments, optind), {}});
      default:
        if (optopt != 0)
          return std::unexpected(option_error{option_error::kind::unknown_option,
                                              std::string{'-', static_cast<char>(optopt)}, {}});
        return std::unexpected(unknown_or_ambiguous(offending_argument(arguments, previous_index + 1)));
    }
  }
  // Arguments after the options would be ignored; a "-p" typed after the
  // path would then turn a preview into a live run. Only "--" makes the
  // rest deliberate.
  if (optind < argc) {
    const bool ended_by_dashes =
        optind >= 2 && std::string_view(argv[optind - 1]) == "--" && argv[optind - 1] != last_value;
    if (!ended_by_dashes) {
      const std::string_view token = parsed.login_token;
      const bool token_incomplete =
          !token.empty() && token != token_from_stdin &&
          (token.find(',') == std::string_view::npos || token.ends_with(','));
      return std::unexpected(option_error{
          option_error::kind::leftover_arguments,
          shown_leftovers(std::span<char* const>(argv.data() + optind, static_cast<std::size_t>(argc - optind)),
                          token_incomplete),
          {}});
    }
  }
  return parsed;
}
