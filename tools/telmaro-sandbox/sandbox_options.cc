// getopt_long over the sandbox's options, with each value checked.
#include "telmaro-sandbox/sandbox_options.h"

#include <getopt.h>

#include <optional>
#include <string_view>

#include "telmaro-sandbox/record_rules.h"

namespace {

// Turns the command line into a sandbox_options, or into a message about the first thing found
// wrong. These ids tie each row of the option table to its case in the switch, and must stay clear
// of -1 and '?', which getopt_long returns for the end and for an error. Values are checked as
// they are met; stray arguments and a missing state directory are checked after the loop. Options
// left out keep the struct's defaults, and a repeated one takes its last value.
enum option_id { opt_port = 1, opt_base_path, opt_state_dir, opt_cert, opt_tls_min, opt_tls_max, opt_lifetime, opt_verbose,
                 opt_exit_with_parent };

// The null flag pointer makes getopt_long return the row's id. The zero row ends the table;
// without it the scan would run past the array.
constexpr option long_options[] = {
    {"base-path",        required_argument, nullptr, opt_base_path},
    {"cert",             required_argument, nullptr, opt_cert},
    {"exit-with-parent", no_argument,       nullptr, opt_exit_with_parent},
    {"lifetime",         required_argument, nullptr, opt_lifetime},
    {"port",             required_argument, nullptr, opt_port},
    {"state-dir",        required_argument, nullptr, opt_state_dir},
    {"tls-max",          required_argument, nullptr, opt_tls_max},
    {"tls-min",          required_argument, nullptr, opt_tls_min},
    {"verbose",          no_argument,       nullptr, opt_verbose},
    {nullptr,            0,                 nullptr, 0},
};

std::optional<cert_kind> cert_from_name(std::string_view name) {
  if (name == "good") return cert_kind::good;
  if (name == "wrong-host") return cert_kind::wrong_host;
  if (name == "self-signed") return cert_kind::self_signed;
  if (name == "expired") return cert_kind::expired;
  return std::nullopt;
}

std::optional<int> tls_from_name(std::string_view name) {
  if (name == "1.0") return TLS1_VERSION;
  if (name == "1.1") return TLS1_1_VERSION;
  if (name == "1.2") return TLS1_2_VERSION;
  if (name == "1.3") return TLS1_3_VERSION;
  return std::nullopt;
}

}  // namespace

std::expected<sandbox_options, std::string> parse_sandbox_options(int argc, char** argv) {
  sandbox_options options;
  opterr = 0;  // the messages are ours
  optind = 0;  // a full restart of getopt's scan
  // The empty short-option string means that any "-x" comes back as '?' and reaches the default
  // case.
  for (int id; (id = getopt_long(argc, argv, "", long_options, nullptr)) != -1;) {
    // optarg is null for options that take no value.
    const std::string_view value = optarg ? optarg : "";
    switch (id) {
      case opt_port: {
        const auto port = whole_number(value, 0, 65535);
        // whole_number also takes "80.0", which is fine for a record field but not for a port,
        // hence the separate test for a point.
        if (!port || value.find('.') != std::string_view::npos) return std::unexpected("--port needs 0 to 65535");
        options.port = static_cast<int>(*port);
        break;
      }
      case opt_base_path:
        // An empty path puts the API at the root. "/api" passes, while "/" fails for its final
        // slash, since handle_api appends one itself. The prefix test also refuses longer names
        // such as "/_sandboxes", keeping the API clear of the control endpoints.
        if (!value.empty() && (value.front() != '/' || value.back() == '/' || value.starts_with("/_sandbox")))
          return std::unexpected("--base-path must begin with / and not end with / or name /_sandbox");
        options.base_path = value;
        break;
      case opt_state_dir:
        options.state_dir = value;
        break;
      case opt_cert: {
        const auto kind = cert_from_name(value);
        if (!kind) return std::unexpected("--cert must be good, wrong-host, self-signed or expired");
        options.cert = *kind;
        break;
      }
      case opt_tls_min:
      case opt_tls_max: {
        const auto version = tls_from_name(value);
        if (!version) return std::unexpected("TLS versions are 1.0, 1.1, 1.2 or 1.3");
        (id == opt_tls_min ? options.versions.min : options.versions.max) = *version;
        break;
      }
      case opt_lifetime: {
        const auto seconds = whole_number(value, 1, 86400);
        if (!seconds || value.find('.') != std::string_view::npos) return std::unexpected("--lifetime needs 1 to 86400 seconds");
        options.lifetime_seconds = static_cast<int>(*seconds);
        break;
      }
      case opt_verbose:
        options.verbose = true;
        break;
      case opt_exit_with_parent:
        options.exit_with_parent = true;
        break;
      // Also reached by an ambiguous abbreviation: getopt_long takes "--life" for "--lifetime",
      // but "--tls-m" fits two options.
      default:
        return std::unexpected("unknown option or missing value");
    }
  }
  // getopt_long normally moves plain arguments behind the options, so a stray word is found here
  // wherever it stood.
  if (optind < argc) return std::unexpected(std::string("unexpected argument ") + argv[optind]);
  if (options.state_dir.empty()) return std::unexpected("--state-dir is required");
  return options;
}
