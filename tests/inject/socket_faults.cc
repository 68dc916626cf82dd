// Socket calls of the injection build (linked with --wrap): the ones the
// tool makes itself for libcurl's connections and for the connection it
// opens ahead (api/connection_ahead.cc). Each fails as the kernel would,
// -1 with errno set, without touching the socket; libcurl's own socket
// calls are inside libcurl and not wrapped.
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "inject/fault_point.h"

extern "C" {

int __real_socket(int domain, int type, int protocol);
int __real_connect(int socket, const sockaddr* address, socklen_t length);
int __real_poll(pollfd* fds, nfds_t count, int timeout);
int __real_getsockname(int socket, sockaddr* address, socklen_t* length);
int __real_getsockopt(int socket, int level, int name, void* value, socklen_t* length);

int __wrap_socket(int domain, int type, int protocol) {
  if (fail_this_call("socket")) {
    errno = EMFILE;
    return -1;
  }
  return __real_socket(domain, type, protocol);
}

int __wrap_connect(int socket, const sockaddr* address, socklen_t length) {
  if (fail_this_call("connect")) {
    errno = ENETUNREACH;
    return -1;
  }
  return __real_connect(socket, address, length);
}

int __wrap_poll(pollfd* fds, nfds_t count, int timeout) {
  if (fail_this_call("poll")) {
    errno = ENOMEM;
    return -1;
  }
  return __real_poll(fds, count, timeout);
}

int __wrap_getsockname(int socket, sockaddr* address, socklen_t* length) {
  if (fail_this_call("getsockname")) {
    errno = ENOBUFS;
    return -1;
  }
  return __real_getsockname(socket, address, length);
}

int __wrap_getsockopt(int socket, int level, int name, void* value, socklen_t* length) {
  if (fail_this_call("getsockopt")) {
    errno = ENOBUFS;
    return -1;
  }
  return __real_getsockopt(socket, level, name, value, length);
}

}  // extern "C"
