// The sandbox and its harness together, over real TLS: what it answers,
// logs and holds, one fault, the certificates that must fail, and the
// round trip of its output through the harness's reader.
#include "support/sandbox_process.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The comma of the token travels as %2C. The first test compares this body both raw, as logged,
// and decoded to "12345,abcdef", so a change here needs the same change in expected_fields.
const std::string domain_body = "login_token=12345%2Cabcdef&domain=example.com&format=json&lang=en";

// Both arguments go into the body as they stand, so a caller passes them already percent-encoded.
// The default line is the UTF-8 form of 电信, which the state check of the first test looks for in
// decoded form.
std::string record_body(const std::string& value, const std::string& line = "%E7%94%B5%E4%BF%A1") {
  return "login_token=12345%2Cabcdef&domain=example.com&sub_domain=www&record_type=A&record_line=" + line +
         "&value=" + value + "&mx=&ttl=600.0&format=json&lang=en";
}

// A failed transfer is noted as a test failure and becomes an empty https_reply, so the caller can
// go on to read status and body. Tests that want the transfer to fail call https_post_form
// themselves, as a failure here would count against them.
https_reply post(const sandbox_process& sandbox, const std::string& operation, const std::string& body) {
  const auto reply = https_post_form(sandbox.base_url() + "/" + operation, body, {sandbox.ca_file(), ""});
  EXPECT_TRUE(reply) << reply.error();
  return reply.value_or(https_reply{});
}

TEST(sandbox, answers_logs_and_holds_what_it_was_sent) {
  auto sandbox = sandbox_process::start();
  ASSERT_TRUE(sandbox) << sandbox.error();

  const https_reply created = post(*sandbox, "Domain.Create", domain_body);
  EXPECT_EQ(created.status, 200);
  EXPECT_NE(created.body.find("completely success"), std::string::npos) << created.body;
  // The domain exists by now, so the same body gets code 8 instead of success; the request is
  // logged all the same.
  EXPECT_NE(post(*sandbox, "Domain.Create", domain_body).body.find(R"("code":"8")"), std::string::npos);
  EXPECT_NE(post(*sandbox, "Record.Create", record_body("192.0.2.1")).body.find("completely success"),
            std::string::npos);
  // This line decodes to 广东, which the sandbox refuses with code 16. The value differs from the
  // first record's so that the state can be searched for it below.
  const https_reply refused = post(*sandbox, "Record.Create", record_body("192.0.2.2", "%E5%B9%BF%E4%B8%9C"));
  EXPECT_EQ(refused.body, R"({"status":{"code":"16","message":"Record line is unknown"}})");
  EXPECT_EQ(post(*sandbox, "Domain.Delete", domain_body).status, 404);

  const auto requests = sandbox->requests();
  ASSERT_TRUE(requests) << requests.error();
  // Two Domain.Create, two Record.Create and one Domain.Delete: refused and unknown operations are
  // logged too. It must be an ASSERT, because the indexes 0, 1 and 4 are read below.
  ASSERT_EQ(requests->size(), 5u);
  const logged_request& first = (*requests)[0];
  EXPECT_EQ(first.seq, 1);
  EXPECT_EQ(first.method, "POST");
  EXPECT_EQ(first.path, "/api/Domain.Create");
  EXPECT_EQ(first.content_type, "application/x-www-form-urlencoded");
  EXPECT_EQ(first.fault, "none");
  EXPECT_EQ(first.body, domain_body);
  const form_fields expected_fields = {
      {"login_token", "12345,abcdef"}, {"domain", "example.com"}, {"format", "json"}, {"lang", "en"}};
  EXPECT_EQ(decode_form(first.body), expected_fields);
  std::vector<std::string> header_names;
  for (const auto& [name, value] : first.headers) header_names.push_back(name);
  // The whole list is compared, so a header that the client adds, drops or sends in another order
  // fails here.
  EXPECT_EQ(header_names, (std::vector<std::string>{"Accept", "Content-Length", "Content-Type", "Host"}));
  EXPECT_EQ((*requests)[4].path, "/api/Domain.Delete");
  EXPECT_NE(first.connection, (*requests)[1].connection);

  const auto state = sandbox->state_json();
  ASSERT_TRUE(state) << state.error();
  EXPECT_NE(state->find(R"("sub_domain":"www","record_type":"A","record_line":"电信","value":"192.0.2.1")"),
            std::string::npos)
      << *state;
  EXPECT_EQ(state->find("192.0.2.2"), std::string::npos) << *state;

  const auto connections = sandbox->connections();
  ASSERT_TRUE(connections) << connections.error();
  // Both numbers equal the five posts, although requests() and state_json() have called the
  // sandbox in between.
  EXPECT_EQ(connections->api, 5);
  EXPECT_EQ(connections->others(), 5);
}

TEST(sandbox, fault_takes_the_place_of_the_answer_and_creates_nothing) {
  auto sandbox = sandbox_process::start({.base_path = ""});
  ASSERT_TRUE(sandbox) << sandbox.error();
  // Lets one Record.Create through and spoils the next one. Domain.Create does not use up the
  // count, so the four posts below are logged as none, none, http500, none.
  ASSERT_TRUE(sandbox->set_fault("http500", "Record.Create", 1, 1));

  EXPECT_EQ(post(*sandbox, "Domain.Create", domain_body).status, 200);
  EXPECT_EQ(post(*sandbox, "Record.Create", record_body("192.0.2.1")).status, 200);
  const https_reply faulted = post(*sandbox, "Record.Create", record_body("192.0.2.2"));
  EXPECT_EQ(faulted.status, 500);
  EXPECT_EQ(faulted.body, R"({"status":{"code":"500","message":"Internal server error"}})");
  EXPECT_EQ(post(*sandbox, "Record.Create", record_body("192.0.2.3")).status, 200);

  const auto requests = sandbox->requests();
  ASSERT_TRUE(requests) << requests.error();
  std::vector<std::string> faults;
  for (const logged_request& request : *requests) faults.push_back(request.fault);
  EXPECT_EQ(faults, (std::vector<std::string>{"none", "none", "http500", "none"}));
  // With an empty base path the operation follows the first slash directly, without "/api".
  EXPECT_EQ((*requests)[2].path, "/Record.Create");
  const auto state = sandbox->state_json();
  ASSERT_TRUE(state) << state.error();
  EXPECT_NE(state->find("192.0.2.3"), std::string::npos);
  EXPECT_EQ(state->find("192.0.2.2"), std::string::npos) << *state;

  // An unknown mode must come back as an error, or a misspelt fault would leave a test running
  // without one.
  EXPECT_FALSE(sandbox->set_fault("teapot"));
}

TEST(sandbox, faults_that_break_the_transfer) {
  auto sandbox = sandbox_process::start();
  ASSERT_TRUE(sandbox) << sandbox.error();
  for (const char* mode : {"close_mid_reply", "reset_before_headers", "reset_mid_body", "huge_header"}) {
    SCOPED_TRACE(mode);
    // The defaults (any operation, after 0, times 1) aim the fault at the next post alone, so it
    // is used up before the loop sets the next mode.
    ASSERT_TRUE(sandbox->set_fault(mode));
    const auto reply = https_post_form(sandbox->base_url() + "/Domain.Create", domain_body, {sandbox->ca_file(), ""});
    // The body is read only when the check fails, which is when a reply did arrive.
    EXPECT_FALSE(reply) << reply->body;
  }
  const auto requests = sandbox->requests();
  ASSERT_TRUE(requests) << requests.error();
  // One entry per mode: a request is logged even when its reply never arrives whole.
  ASSERT_EQ(requests->size(), 4u);
  EXPECT_EQ(requests->back().fault, "huge_header");
  // No broken request created its domain. Should state_json() fail, the empty string differs from
  // the expected text and the check fails as well.
  EXPECT_EQ(sandbox->state_json().value_or(""), "{\"domains\":[\n]}\n");
}

TEST(sandbox, certificates_that_must_fail_verification) {
  // The last entry keeps the good certificate and caps the server at TLS 1.0, so there the
  // protocol version has to be what the client refuses.
  const sandbox_settings refused[] = {
      {.cert = "wrong-host"}, {.cert = "self-signed"}, {.cert = "expired"}, {.tls_max = "1.0"}};
  for (const sandbox_settings& settings : refused) {
    SCOPED_TRACE(settings.cert + " " + settings.tls_max);
    auto sandbox = sandbox_process::start(settings);
    ASSERT_TRUE(sandbox) << sandbox.error();
    for (const char* host : {"127.0.0.1", "localhost"}) {
      const auto reply =
          https_post_form(sandbox->base_url(host) + "/Domain.Create", domain_body, {sandbox->ca_file(), ""});
      EXPECT_FALSE(reply) << host;
    }
    const auto requests = sandbox->requests();
    ASSERT_TRUE(requests) << requests.error();
    // The client must give up during the handshake, before the body with its login token is sent;
    // a logged request would mean that it came too late.
    EXPECT_TRUE(requests->empty());
    const auto connections = sandbox->connections();
    ASSERT_TRUE(connections) << connections.error();
    // One connection for each of the two hosts shows that the client did reach the sandbox, so the
    // failures above are not merely a closed port.
    EXPECT_EQ(connections->others(), 2);
    EXPECT_EQ(connections->api, 0);
  }
}

TEST(sandbox_log, raw_bytes_survive_the_round_trip) {
  request_log log;
  // The sequence number given is 0, yet 1 is read back: the log numbers its entries itself. The
  // body mixes UTF-8 text, bytes that are not valid UTF-8 and control characters, which must all
  // come back unchanged.
  log.add({0, 7, "POST", "/api/Record.Create?x=%22", "text/plain", "none",
           {{"Host", "127.0.0.1:1"}, {"X-Odd", "quote \" backslash \\ tab \t"}},
           "line=\xE7\x94\xB5\xE4\xBF\xA1&raw=\xFF\x80&ctl=\x01\x7F\n"});
  log.add({0, 8, "GET", "/", "", "stall", {}, ""});
  const auto parsed = parse_request_log(log.json_lines());
  ASSERT_TRUE(parsed) << parsed.error();
  ASSERT_EQ(parsed->size(), 2u);
  const logged_request& first = (*parsed)[0];
  EXPECT_EQ(first.seq, 1);
  EXPECT_EQ(first.connection, 7);
  EXPECT_EQ(first.path, "/api/Record.Create?x=%22");
  EXPECT_EQ(first.headers[1].second, "quote \" backslash \\ tab \t");
  EXPECT_EQ(first.body, "line=\xE7\x94\xB5\xE4\xBF\xA1&raw=\xFF\x80&ctl=\x01\x7F\n");
  EXPECT_EQ((*parsed)[1].fault, "stall");
  // Asking for entries after 1 leaves out the first. The comma in the search text keeps a number
  // such as 10 from matching.
  EXPECT_EQ(log.json_lines(1).find("\"seq\":1,"), std::string::npos);

  // The reader is strict: an unknown key is an error, and so is a string that ends before its
  // closing quote.
  EXPECT_FALSE(parse_request_log("{\"seq\":1,\"surprise\":2}\n"));
  EXPECT_FALSE(parse_request_log("{\"body\":\"cut short"));
}

TEST(sandbox_log, form_bodies_decode_as_a_web_server_reads_them) {
  // Lower-case hex digits count, "+" becomes a space, a name without "=" gets an empty value and
  // the empty piece in "&&" is dropped. Malformed escapes stay as written, and "=v" gives an empty
  // name.
  const form_fields expected = {{"a", "1"}, {"line", "电信 x"}, {"flag", ""}, {"odd", "%zz%4"}, {"", "v"}};
  EXPECT_EQ(decode_form("a=1&line=%E7%94%B5%e4%bf%a1+x&flag&&odd=%zz%4&=v"), expected);
}

}  // namespace
