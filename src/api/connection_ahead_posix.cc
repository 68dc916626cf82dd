#include "api/connection_ahead.h"

#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

void unique_fd::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

namespace {

using clock_type = std::chrono::steady_clock;

// True when `fd`, whose connect was started by open(), is connected and
// can carry a request's first byte: the peer has neither refused nor
// closed it, and has sent nothing, since a TLS server speaks second.
bool can_carry_a_request(int fd, clock_type::time_point connect_deadline) {
  pollfd polled{fd, POLLOUT | POLLIN | POLLRDHUP, 0};
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(connect_deadline - clock_type::now());
    const int ready = ::poll(&polled, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count())));
    if (ready > 0) break;
    if (ready == 0 || errno != EINTR) return false;  // not connected in time, or poll itself failed
  }
  if (polled.revents & (POLLERR | POLLHUP | POLLNVAL | POLLRDHUP | POLLIN)) return false;
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return false;
  return (polled.revents & POLLOUT) != 0;
}

// The port a socket of ours is bound to, 0 when it has none.
int local_port(curl_socket_t socket) {
  sockaddr_storage local{};
  socklen_t length = sizeof local;
  if (::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
  if (local.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(local).sin_port);
  if (local.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(local).sin6_port);
  return 0;
}

}  // namespace

void connection_ahead::open(const socket_address& where, clock_type::duration connect_timeout) {
  if (socket_) return;
  unique_fd opened(::socket(where.family, where.socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, where.protocol));
  if (!opened) return;
  const auto* address = reinterpret_cast<const sockaddr*>(&where.address);
  if (::connect(opened.get(), address, where.length) != 0 && errno != EINPROGRESS) return;
  socket_ = std::move(opened);
  where_ = where;
  connect_deadline_ = clock_type::now() + connect_timeout;
}

// libcurl 7.88.1 calls connect() on the socket it is handed even when the
// socket-option callback says it is connected already. Linux answers the
// first connect() after a non-blocking connect has completed with 0, and
// libcurl carries on as connected; a third would get EISCONN, which
// libcurl takes for a failed address. So the check before the hand-over
// polls and never calls connect() itself.
int connection_ahead::take(const socket_address& where) {
  if (!socket_ || !(where == where_)) return -1;
  unique_fd taken = std::move(socket_);
  return can_carry_a_request(taken.get(), connect_deadline_) ? taken.release() : -1;
}

bool socket_hooks::install(CURL* handle) {
  bool ok = true;
  const auto set = [&](CURLoption option, auto value) { ok = ok && curl_easy_setopt(handle, option, value) == CURLE_OK; };
  set(CURLOPT_OPENSOCKETFUNCTION, &socket_hooks::open_socket);
  set(CURLOPT_OPENSOCKETDATA, static_cast<void*>(this));
  set(CURLOPT_SOCKOPTFUNCTION, &socket_hooks::socket_options);
  set(CURLOPT_SOCKOPTDATA, static_cast<void*>(this));
  set(CURLOPT_CLOSESOCKETFUNCTION, &socket_hooks::close_socket);
  set(CURLOPT_CLOSESOCKETDATA, static_cast<void*>(this));
  set(CURLOPT_PREREQFUNCTION, &socket_hooks::before_request);
  set(CURLOPT_PREREQDATA, static_cast<void*>(this));
  return ok;
}

void socket_hooks::start_transfer(bool another_follows, clock_type::duration connect_timeout) {
  for_this_ = std::move(for_next_);
  taken_ = CURL_SOCKET_BAD;
  took_ahead_ = false;
  another_follows_ = another_follows;
  connect_timeout_ = connect_timeout;
}

bool socket_hooks::end_transfer() {
  for_this_.close();
  // With connections never reused, libcurl has closed every socket of the
  // transfer by now; what is left is not ours to close.
  open_.clear();
  return took_ahead_;
}

curl_socket_t socket_hooks::open_socket(void* self, curlsocktype purpose, curl_sockaddr* where) {
  auto& hooks = *static_cast<socket_hooks*>(self);
  const socket_address address = socket_address::of(*where);
  curl_socket_t socket = purpose == CURLSOCKTYPE_IPCXN ? hooks.for_this_.take(address) : -1;
  if (socket >= 0) {
    hooks.taken_ = socket;
    hooks.took_ahead_ = true;
  } else {
    socket = ::socket(where->family, where->socktype | SOCK_CLOEXEC, where->protocol);
    if (socket < 0) return CURL_SOCKET_BAD;
  }
  hooks.open_.emplace_back(socket, address);
  return socket;
}

int socket_hooks::socket_options(void* self, curl_socket_t socket, curlsocktype /*purpose*/) {
  const auto& hooks = *static_cast<const socket_hooks*>(self);
  return socket == hooks.taken_ ? CURL_SOCKOPT_ALREADY_CONNECTED : CURL_SOCKOPT_OK;
}

int socket_hooks::close_socket(void* self, curl_socket_t socket) {
  auto& hooks = *static_cast<socket_hooks*>(self);
  std::erase_if(hooks.open_, [socket](const auto& open) { return open.first == socket; });
  if (socket == hooks.taken_) hooks.taken_ = CURL_SOCKET_BAD;
  return ::close(socket);
}

// Called once the request's connection is up, TLS handshake included, and
// before the request goes out: the moment its address is known for sure,
// among all those happy eyeballs may have tried.
int socket_hooks::before_request(void* self, char* /*primary_ip*/, char* /*local_ip*/, int /*primary_port*/,
                                 int local_port_of_request) {
  auto& hooks = *static_cast<socket_hooks*>(self);
  if (!hooks.another_follows_) return CURL_PREREQFUNC_OK;
  for (const auto& [socket, address] : hooks.open_)
    if (local_port(socket) == local_port_of_request) {
      hooks.for_next_.open(address, hooks.connect_timeout_);
      break;
    }
  return CURL_PREREQFUNC_OK;
}
