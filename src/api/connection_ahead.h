// The TCP connection for the next request, opened while the current one is
// under way, so that its TCP handshake is over by the time the current
// reply has come. It is a connected socket and nothing more: no byte is
// sent on it here, the request that takes it makes its own full TLS
// handshake on it, and it carries that one request. It is opened in the
// calling thread by a non-blocking connect, which the kernel completes
// while libcurl waits for the current reply.
//
// socket_hooks is how libcurl gets it. Every socket of a transfer is made
// in libcurl's open-socket callback, which hands over the connection
// opened ahead when it goes to the address libcurl asks for, and the
// socket-option callback then tells libcurl it is connected already. The
// pre-request callback, once the request's own connection is up, opens
// the one for the next request to the address that connection went to.
// With happy eyeballs (IPv6 and IPv4) or a name of several addresses,
// libcurl asks for one address after another and is handed the connection
// opened ahead when it asks for that connection's address; every other
// address gets a socket of its own, connected by libcurl, so an address
// that refuses costs each request what it cost without one opened ahead.
//
// connection_ahead_posix.cc does this; on Windows (connection_ahead_win32.cc)
// no connection is opened ahead and each request connects by itself, as
// libcurl 7.88 calls connect() again on a socket handed over as connected,
// which Winsock refuses with WSAEISCONN.
#pragma once

// curl.h brings each platform's socket declarations (sys/socket.h, or
// winsock2.h and ws2tcpip.h).
#include <curl/curl.h>

#include <chrono>
#include <vector>

// Where a socket connects: libcurl's curl_sockaddr, as a value.
struct socket_address {
  int family = 0;
  int socktype = 0;
  int protocol = 0;
  socklen_t length = 0;
  sockaddr_storage address{};

  static socket_address of(const curl_sockaddr& given);
  bool operator==(const socket_address& other) const;
};

// Owns one file descriptor.
class unique_fd {
 public:
  unique_fd() = default;
  explicit unique_fd(int fd) : fd_(fd) {}
  unique_fd(unique_fd&& other) noexcept : fd_(other.release()) {}
  unique_fd& operator=(unique_fd&& other) noexcept;
  unique_fd(const unique_fd&) = delete;
  unique_fd& operator=(const unique_fd&) = delete;
  ~unique_fd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release();
  void reset();

 private:
  int fd_ = -1;
};

class connection_ahead {
 public:
  // Starts connecting to `where`, unless a connection is waiting already.
  // When no connect can be started, none waits, and the next request
  // connects as it would have without one.
  void open(const socket_address& where, std::chrono::steady_clock::duration connect_timeout);

  bool waiting() const { return static_cast<bool>(socket_); }

  // The waiting connection, given up to the caller, when it goes to `where`
  // and can carry a request: connected (a connect still under way is
  // waited for, up to its own connect timeout), without an error, nothing
  // received and not closed by the peer. Otherwise -1, and a connection to
  // `where` that cannot carry a request is closed; one to another address
  // keeps waiting for libcurl to ask for that address.
  int take(const socket_address& where);

  // Closes a waiting connection unused.
  void close() { socket_.reset(); }

 private:
  unique_fd socket_;
  socket_address where_;
  std::chrono::steady_clock::time_point connect_deadline_;
};

// libcurl's socket callbacks for one handle, and the connections opened
// ahead that they hand over. Used from one thread, one transfer at a time.
class socket_hooks {
 public:
  // Points libcurl's open-socket, socket-option, close-socket and
  // pre-request callbacks of `handle` at this object; false when libcurl
  // refused one. The object must stay where it is while `handle` uses it.
  bool install(CURL* handle);

  // Before each transfer: the connection opened during the last one is
  // this one's to take; when `another_follows`, this transfer opens one for
  // the next request once its own connection is up.
  void start_transfer(bool another_follows, std::chrono::steady_clock::duration connect_timeout);

  // After each transfer: closes what was opened ahead for it and not taken
  // (a connection waits for one request, never longer). True when the
  // transfer went out on a connection opened ahead.
  bool end_transfer();

  // Closes the connection opened for the next request, unused.
  void drop_ahead() { for_next_.close(); }

 private:
  static curl_socket_t open_socket(void* self, curlsocktype purpose, curl_sockaddr* where);
  static int socket_options(void* self, curl_socket_t socket, curlsocktype purpose);
  static int close_socket(void* self, curl_socket_t socket);
  static int before_request(void* self, char* primary_ip, char* local_ip, int primary_port, int local_port);

  connection_ahead for_this_;  // opened during the last transfer
  connection_ahead for_next_;  // opened during this one
  // The sockets of this transfer that libcurl holds, by the address each
  // was made for; the one the request goes out on is among them.
  std::vector<std::pair<curl_socket_t, socket_address>> open_;
  curl_socket_t taken_ = CURL_SOCKET_BAD;
  bool took_ahead_ = false;
  bool another_follows_ = false;
  std::chrono::steady_clock::duration connect_timeout_{};
};
