/*
 * Hands a null-terminated copy of the text to inet_pton, where only a result of 1 means yes.
 */
#include <arpa/inet.h>

#include <string>

#include "common/ip_literal.h"

bool is_ipv4_literal(std::string_view text) {
  in_addr address{};
  return inet_pton(AF_INET, std::string(text).c_str(), &address) == 1;
}

bool is_ipv6_literal(std::string_view text) {
  in6_addr address{};
  return inet_pton(AF_INET6, std::string(text).c_str(), &address) == 1;
}
