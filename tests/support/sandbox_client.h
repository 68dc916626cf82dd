// HTTPS calls from tests to the sandbox, through libcurl: the control
// endpoints, and form posts for tests that speak to the sandbox without
// the tool. Each call has its own connection; no proxy from the
// environment is used.
#pragma once

#include <expected>
#include <string>

struct https_reply {
  long status = 0;
  std::string body;
};

// How the peer is checked: against a CA file with its host name, as the
// tool checks it, or by the server's public key alone, which works
// whatever certificate and TLS version the sandbox was started with.
struct peer_check {
  std::string ca_file;          // used when pinned_key_file is empty
  std::string pinned_key_file;  // PEM public key
};

// The reply to a GET of `url`, or libcurl's words on why there was none.
std::expected<https_reply, std::string> https_get(const std::string& url, const peer_check& peer);

// The reply to a POST of `body` as application/x-www-form-urlencoded.
std::expected<https_reply, std::string> https_post_form(const std::string& url, const std::string& body,
                                                        const peer_check& peer);
