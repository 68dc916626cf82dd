// Address literals as the platform's inet_pton reads them: <arpa/inet.h>
// on POSIX (ip_literal_posix.cc), ws2tcpip on Windows (ip_literal_win32.cc).
#pragma once

#include <string_view>

bool is_ipv4_literal(std::string_view text);
bool is_ipv6_literal(std::string_view text);
