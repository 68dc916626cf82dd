// Windows: no connection is opened ahead (see connection_ahead.h); libcurl
// makes and connects every socket itself, and the hooks install nothing.
#include "api/connection_ahead.h"

void unique_fd::reset() { fd_ = -1; }  // never holds a socket here

void connection_ahead::open(const socket_address&, std::chrono::steady_clock::duration) {}

int connection_ahead::take(const socket_address&) { return -1; }

bool socket_hooks::install(CURL*) { return true; }

void socket_hooks::start_transfer(bool another_follows, std::chrono::steady_clock::duration connect_timeout) {
  another_follows_ = another_follows;
  connect_timeout_ = connect_timeout;
}

bool socket_hooks::end_transfer() { return false; }
