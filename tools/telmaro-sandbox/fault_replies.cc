// Fault replies on top of cpp-httplib. A TCP reset needs the socket under
// the TLS session: it is taken from the request's SSL object, set to
// linger 0 and swapped, with dup2, for an unconnected socket. The swap
// closes (and so resets) the connection while the descriptor number stays
// valid for cpp-httplib, which closes it later itself.
#include "telmaro-sandbox/fault_replies.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "telmaro-sandbox/dns_service.h"

namespace {

constexpr const char* json_type = "application/json; charset=utf-8";

void reset_connection(const httplib::Request& req) {
  const int fd = SSL_get_fd(req.ssl);
  if (fd < 0) return;
  const linger abort_on_close{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
  const int placeholder = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (placeholder < 0) return;
  dup2(placeholder, fd);
  close(placeholder);
}

// Waits until the peer has shut down its side, the socket failed, or the
// server is stopping.
void wait_for_client_to_leave(const httplib::Request& req, const std::atomic<bool>& stopping) {
  const int fd = SSL_get_fd(req.ssl);
  while (fd >= 0 && !stopping.load()) {
    pollfd watch{fd, POLLRDHUP, 0};
    if (poll(&watch, 1, 100) != 0) return;
  }
}

// A body announced whole, of which only the first half is sent before
// the connection ends, closed or reset.
void truncated_body(httplib::Response& res, const httplib::Request& req, bool reset) {
  const std::string body = status_body("1", std::string(success_message) + ", but this reply is cut short " +
                                                std::string(200, '.'));
  res.set_content_provider(body.size(), json_type, [body, reset, &req](std::size_t, std::size_t, httplib::DataSink& sink) {
    sink.write(body.data(), body.size() / 2);
    if (reset) {
      // Lets the client read the first half before the reset discards it.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      reset_connection(req);
    }
    return false;
  });
}

void huge_chunked_body(httplib::Response& res) {
  constexpr std::size_t total = 64u << 20;
  constexpr std::size_t chunk = 64u << 10;
  const std::string head = R"({"status":{"code":"-9","message":"Service fault: huge reply )";
  res.set_chunked_content_provider(json_type, [head](std::size_t offset, httplib::DataSink& sink) {
    if (offset >= total) {
      sink.done();
      return true;
    }
    const std::string piece = offset == 0 ? head + std::string(chunk - head.size(), 'x') : std::string(chunk, 'x');
    return sink.write(piece.data(), piece.size());
  });
}

}  // namespace

void fill_fault_reply(fault_mode mode, const httplib::Request& req, httplib::Response& res,
                      const fault_context& context) {
  const std::string port = std::to_string(context.port);
  switch (mode) {
    case fault_mode::none:
      break;
    case fault_mode::http500:
      res.status = 500;
      res.set_content(status_body("500", "Internal server error"), json_type);
      break;
    case fault_mode::not_utf8:
      // A stray 0xFF, a lone continuation byte, an overlong "/", a
      // surrogate and a cut-short 中, then a whole 中.
      res.set_content(R"({"status":{"code":"-9","message":"Service fault: )"
                      "\xFF \x80 \xC0\xAF \xED\xA0\x80 \xE4\xB8 \xE4\xB8\xAD\"}}",
                      json_type);
      break;
    case fault_mode::outside_gbk:
      // Emoji, a suit symbol and a Thai letter have no GBK form; é and 中 do.
      res.set_content(status_body("-9", "Service fault: \U0001F600 \u2665 \u0E01 \u00E9 \u4E2D"), json_type);
      break;
    case fault_mode::close_mid_reply:
      truncated_body(res, req, false);
      break;
    case fault_mode::reset_mid_body:
      truncated_body(res, req, true);
      break;
    case fault_mode::stall:
      wait_for_client_to_leave(req, *context.stopping);
      res.set_content(status_body("-9", "Service fault: stalled"), json_type);
      break;
    case fault_mode::echo_token:
      res.set_content(status_body("-1", "Login token is not accepted: " + context.login_token), json_type);
      break;
    case fault_mode::reset_before_headers:
      reset_connection(req);
      break;
    case fault_mode::huge_chunked:
      huge_chunked_body(res);
      break;
    case fault_mode::huge_header:
      res.set_header("X-Sandbox-Padding", std::string(512u << 10, 'a'));
      res.set_content(status_body("-9", "Service fault: huge header"), json_type);
      break;
    case fault_mode::redirect_http:
      res.set_redirect("http://127.0.0.1:" + port + req.target, 302);
      res.set_content(status_body("-9", "Service fault: moved to plain HTTP"), json_type);
      break;
    case fault_mode::redirect_307:
      res.set_redirect("https://localhost:" + port + req.target, 307);
      res.set_content(status_body("-9", "Service fault: moved to another host"), json_type);
      break;
  }
}
