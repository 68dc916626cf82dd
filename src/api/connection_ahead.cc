// The parts of the connection opened ahead that every platform shares: an
// address as libcurl gives it, and the owner of a socket.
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
