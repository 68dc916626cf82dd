// Windows: no connection is opened ahead (see connection_ahead.h); libcurl
// makes and connects every socket itself, and the hooks install nothing.
#include "api/connection_ahead.h"

#include <algorithm>
#include <cstring>

socket_address socket_address::of(const curl_sockaddr& given) {
  socket_address where;
  where.family = given.family;
  where.socktype = given.socktype;
  where.protocol = given.protocol;
  where.length = std::min<socklen_t>(static_cast<socklen_t>(given.addrlen), sizeof where.address);
  std::memcpy(&where.address, &given.addr, static_cast<std::size_t>(where.length));
  return where;
}

bool socket_address::operator==(const socket_address& other) const {
  return family == other.family && socktype == other.socktype && protocol == other.protocol &&
         length == other.length && std::memcmp(&address, &other.address, static_cast<std::size_t>(length)) == 0;
}

unique_fd& unique_fd::operator=(unique_fd&& other) noexcept {
  if (this != &other) {
    reset();
    fd_ = other.release();
  }
  return *this;
}

int unique_fd::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void unique_fd::reset() { fd_ = -1; }  // never holds a socket here

void connection_ahead::open(const socket_address&, std::chrono::steady_clock::duration) {}

int connection_ahead::take(const socket_address&) { return -1; }

bool socket_hooks::install(CURL*) { return true; }

void socket_hooks::start_transfer(bool another_follows, std::chrono::steady_clock::duration connect_timeout) {
  another_follows_ = another_follows;
  connect_timeout_ = connect_timeout;
}

bool socket_hooks::end_transfer() { return false; }
