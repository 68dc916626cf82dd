// Routing of the sandbox's HTTPS server. cpp-httplib reads each POST body
// through a content reader here, so the raw bytes reach the log and its
// own form parsing (and its 8 KiB cap on forms) never runs.
#include "telmaro-sandbox/sandbox_server.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "telmaro-sandbox/fault_replies.h"
#include "telmaro-sandbox/form_fields.h"
#include "telmaro-sandbox/record_rules.h"
#include "telmaro-sandbox/tls_setup.h"

namespace {

// Sends GET and POST requests under /_sandbox/ to control handlers and other requests to
// handle_api, which takes a planned fault, logs the request and, if there is no fault, gets a
// reply from the DNS service. Handlers run at once on pool threads, so the service, log, fault
// plan and connection uses are touched only under mutex_. The caller checks setup_error, then
// calls bind, then serve, which blocks; stop therefore comes from another thread.
constexpr const char* json_type = "application/json; charset=utf-8";
// Bits, combined per connection: 1 is control only, 2 is API only, 3 is both.
constexpr unsigned used_for_control = 1, used_for_api = 2;
constexpr std::size_t max_body = 1u << 20;

// cpp-httplib files the peer's and its own address among the headers.
bool is_added_by_library(const std::string& name) {
  return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

// Ignores case and lets parameters follow, so a type ending in "; charset=utf-8" passes, but one
// with a further letter straight after "urlencoded" does not.
bool is_form_type(std::string_view content_type) {
  constexpr std::string_view form = "application/x-www-form-urlencoded";
  if (content_type.size() < form.size()) return false;
  for (std::size_t i = 0; i < form.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(content_type[i])) != form[i]) return false;
  const std::string_view rest = content_type.substr(form.size());
  return rest.empty() || rest.front() == ';' || rest.front() == ' ';
}

// Multipart bodies are parsed by cpp-httplib and need a callback for part headers as well; what is
// kept then is the parts' content, joined without boundaries. Returning true from a callback lets
// the reading go on.
std::string read_body(const httplib::Request& req, const httplib::ContentReader& reader) {
  std::string body;
  const auto keep = [&](const char* data, std::size_t length) {
    body.append(data, length);
    return true;
  };
  if (req.is_multipart_form_data())
    reader([](const httplib::MultipartFormData&) { return true; }, keep);
  else
    reader(keep);
  return body;
}

}  // namespace

sandbox_server::sandbox_server(const sandbox_options& options, const server_identity& identity)
    : http_([&](SSL_CTX& ctx) {
        setup_error_ = configure_tls(ctx, identity, options.versions);
        return setup_error_.empty();
      }),
      base_path_(options.base_path) {
  // The message from configure_tls is kept when there is one; this text covers a context that
  // failed without it.
  if (setup_error_.empty() && !http_.is_valid()) setup_error_ = "the TLS context could not be made";
  // Stalled replies hold a thread each; the default pool is as small as 8.
  http_.new_task_queue = [] { return new httplib::ThreadPool(32); };
  // Short, so that stopping waits little for idle connections.
  http_.set_keep_alive_timeout(2);
  // Replies go out as several TLS records; without this, Nagle holds each
  // reply back until the client's delayed ACK, some 40 ms a request.
  http_.set_tcp_nodelay(true);
  http_.set_payload_max_length(max_body);
  if (options.verbose)
    http_.set_logger([](const httplib::Request& req, const httplib::Response& res) {
      std::fprintf(stderr, "telmaro-sandbox: %s %s -> %d\n", req.method.c_str(), req.target.c_str(), res.status);
    });
  route();
}

// Must finish before serve starts: port_ is written without the lock and handlers read it. Returns
// -1 when the address cannot be bound.
int sandbox_server::bind(int port) {
  if (port == 0) return port_ = http_.bind_to_any_port("127.0.0.1");
  return port_ = http_.bind_to_port("127.0.0.1", port) ? port : -1;
}

void sandbox_server::serve() { http_.listen_after_bind(); }

// The flag is set first, so it already reads true for fault replies, which hold a pointer to it,
// when the server begins to stop.
void sandbox_server::stop() {
  stopping_ = true;
  http_.stop();
}

// cpp-httplib tries patterns of one kind in the order they are registered, so exact control paths
// come first, then /_sandbox/.*, then the catch-alls. A catch-all moved up would take control
// requests and log them as API calls.
void sandbox_server::route() {
  using httplib::ContentReader;
  using httplib::Request;
  using httplib::Response;

  http_.Get("/_sandbox/requests", [this](const Request& req, Response& res) {
    note_connection(req, true);
    // A missing or non-numeric `after` becomes 0, which gives the whole log.
    const long after = std::atol(req.get_param_value("after").c_str());
    // Taken only after note_connection, which locks the same non-recursive mutex; the other way
    // round would deadlock.
    std::lock_guard lock(mutex_);
    res.set_content(log_.json_lines(after), "application/x-ndjson; charset=utf-8");
  });
  http_.Get("/_sandbox/state", [this](const Request& req, Response& res) {
    note_connection(req, true);
    std::lock_guard lock(mutex_);
    res.set_content(service_.state_json(), json_type);
  });
  http_.Get("/_sandbox/connections", [this](const Request& req, Response& res) {
    note_connection(req, true);
    res.set_content(connections_json(), json_type);
  });
  http_.Post("/_sandbox/fault", [this](const Request& req, Response& res, const ContentReader& reader) {
    note_connection(req, true);
    // The body is read before the lock is taken, so a slow sender does not hold up other requests.
    const form_fields form = decode_form(read_body(req, reader));
    std::lock_guard lock(mutex_);
    const auto set = faults_.set(form);
    res.status = set ? 200 : 400;
    res.set_content(set ? status_body("1", "fault set") : status_body("-1", set.error()), json_type);
  });
  http_.Post("/_sandbox/close_connections", [this](const Request& req, Response& res, const ContentReader& reader) {
    note_connection(req, true);
    const form_fields form = decode_form(read_body(req, reader));
    constexpr long most = 1'000'000;
    // Defaults for absent fields. A field that is present but malformed or out of range becomes
    // nullopt and gets the 400 below.
    std::optional<long> after = 0, times = 1;
    if (const std::string* text = find_field(form, "after")) after = whole_number(*text, 0, most);
    if (const std::string* text = find_field(form, "times")) times = whole_number(*text, 0, most);
    if (!after || !times) {
      res.status = 400;
      res.set_content(status_body("-1", "after and times must be whole numbers"), json_type);
      return;
    }
    close_connections(*after, *times);
    res.set_content(status_body("1", "connections will be closed"), json_type);
  });
  const auto unknown_control = [this](const Request& req, Response& res) {
    note_connection(req, true);
    res.status = 404;
    res.set_content(status_body("-3", "Unknown sandbox endpoint"), json_type);
  };
  http_.Get("/_sandbox/.*", unknown_control);
  // cpp-httplib tries content-reader handlers first, so this must be one
  // to come before the API's catch-all below.
  http_.Post("/_sandbox/.*", [unknown_control](const Request& req, Response& res, const ContentReader& reader) {
    read_body(req, reader);  // so a kept-alive connection stays in step
    unknown_control(req, res);
  });

  const auto with_body = [this](const Request& req, Response& res, const ContentReader& reader) {
    handle_api(req, res, read_body(req, reader));
  };
  const auto without_body = [this](const Request& req, Response& res) { handle_api(req, res, req.body); };
  http_.Post(".*", with_body);
  http_.Put(".*", with_body);
  http_.Patch(".*", with_body);
  http_.Delete(".*", with_body);
  http_.Get(".*", without_body);
  http_.Options(".*", without_body);
}

void sandbox_server::handle_api(const httplib::Request& req, httplib::Response& res, const std::string& body) {
  note_connection(req, false);
  // With base path "/api", "/api/Record.Create" gives "Record.Create". A path outside the base
  // gives an empty operation, which is still logged and, unless a fault applies, answered with
  // 404.
  const std::string prefix = base_path_ + "/";
  const std::string_view operation =
      req.path.starts_with(prefix) ? std::string_view(req.path).substr(prefix.size()) : std::string_view();

  // The seq of 0 is a placeholder that request_log::add replaces.
  logged_request entry{0, connection_id(req.ssl), req.method, req.target, req.get_header_value("Content-Type"),
                       "none", {}, body};
  for (const auto& [name, value] : req.headers)
    if (!is_added_by_library(name)) entry.headers.emplace_back(name, value);

  fault_mode fault = fault_mode::none;
  api_reply reply;
  {
    // One lock covers taking the fault, logging and answering, so faults are used up and records
    // created in the order the log shows.
    std::lock_guard lock(mutex_);
    fault = faults_.take(operation);
    entry.fault = fault_name(fault);
    log_.add(std::move(entry));
    if (fault == fault_mode::none) reply = answer(req, operation, body);
  }
  // Runs after the lock is released: a reply that stalls while holding it would block every other
  // handler.
  if (fault != fault_mode::none) {
    const form_fields form = decode_form(body);
    const std::string* token = find_field(form, "login_token");
    fill_fault_reply(fault, req, res, {&stopping_, port_, token ? *token : std::string()});
    return;
  }
  res.status = reply.http_status;
  res.set_content(reply.body, json_type);
}

// The caller must hold mutex_, as this changes service_. The first failed check decides the reply:
// a GET for an unknown operation gets 404, not 405. A wrong content type gets HTTP 200 with the
// error code in the body.
api_reply sandbox_server::answer(const httplib::Request& req, std::string_view operation, const std::string& body) {
  const bool known = operation == "Domain.Create" || operation == "Record.Create";
  if (!known) return {404, status_body("-3", "Unknown API operation")};
  if (req.method != "POST") return {405, status_body("-2", "Use POST for API operations")};
  if (!is_form_type(req.get_header_value("Content-Type")))
    return {200, status_body("-7", "Body must be application/x-www-form-urlencoded")};
  const form_fields form = decode_form(body);
  return operation == "Domain.Create" ? service_.create_domain(form) : service_.create_record(form);
}

// Takes mutex_ itself, so callers must not hold it. A new id starts at 0, and the bits only add
// up: control then API gives 1 | 2 = 3.
void sandbox_server::note_connection(const httplib::Request& req, bool control) {
  std::lock_guard lock(mutex_);
  connection_uses_[connection_id(req.ssl)] |= control ? used_for_control : used_for_api;
}

// A connection used for both counts under "api" alone, and one that brought no request counts in
// neither, so "accepted" can exceed the sum of the two. The control request asking for this has
// already been noted, so its own connection is included.
std::string sandbox_server::connections_json() {
  long control_only = 0, api = 0;
  long accepted = 0;
  {
    std::lock_guard lock(mutex_);
    accepted = connections_accepted();
    for (const auto& [id, uses] : connection_uses_) {
      if (uses == used_for_control) ++control_only;
      if (uses & used_for_api) ++api;
    }
  }
  return "{\"accepted\":" + std::to_string(accepted) + ",\"control\":" + std::to_string(control_only) +
         ",\"api\":" + std::to_string(api) + "}";
}
