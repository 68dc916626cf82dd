// Splits arbitrary bytes at NUL bytes into an argument list and reads it
// as the command line. The reader keeps getopt's state in globals, so each
// list is read twice and must give the same answer both times.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/options.h"

namespace {

void require(bool holds) {
  if (!holds) std::abort();
}

bool same(const std::expected<options, option_error>& a, const std::expected<options, option_error>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return a.error().what == b.error().what && a.error().argument == b.error().argument;
  return a->login_token == b->login_token && a->domain_name == b->domain_name && a->file_name == b->file_name &&
         a->help_requests == b->help_requests && a->preview == b->preview && a->utf8 == b->utf8 &&
         a->version == b->version;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words{"orvik2telmaro"};
  if (size > 0) words.emplace_back();
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) words.emplace_back();
    else words.back() += static_cast<char>(data[i]);
  }
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  const auto first = parse_options(argv);
  const auto second = parse_options(argv);
  require(same(first, second));
  return 0;
}
