// The credential's token part on every path a run can take: it appears in
// no output of the tool, and on the service's side only inside form bodies.
#include <gtest/gtest.h>

#include <random>

#include "api/form_encoding.h"
#include "support/export_writer.h"
#include "support/sandbox_process.h"
#include "support/subprocess.h"

namespace {

// One random 64-bit number makes the token different for each run of the test, so a match in some
// output can only be the token itself and not a fixed string that happens to read alike.
std::string unique_token() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  // A space and a "+" too, so the form-encoded spelling differs from the raw one.
  return "tok en+" + std::to_string(random()) + "-secret";
}

// One run of the tool. The table below fills the fields by position, and a row that stops after
// `extra` keeps token_on_stdin false, so the credential goes on the command line.
struct path_case {
  const char* label;
  sandbox_settings settings;
  const char* fault;  // on any request; nullptr: none
  std::vector<std::string> extra;  // arguments before the usual ones
  bool token_on_stdin = false;
};

}  // namespace

TEST(credential, token_never_leaves_the_form_bodies) {
  const std::string token = unique_token();
  const std::string credential = "12345," + token;
  const std::string encoded = form_escape(token);
  const std::string path = write_xlsx(
      "credential.xlsx",
      {{"S",
        {export_header(),
         record_row(std::string("www"), std::string("A"), 600.0, std::string("203.0.113.1"), {}, std::string("x")),
         record_row(std::string("ftp"), std::string("A"), 600.0, std::string("203.0.113.2"), {}, 3.0)}}});
  // Each row ends the run at a different point: during option parsing, the TLS handshake, the
  // transfer or the reading of the reply. Exit statuses are not compared, since some of these runs
  // succeed and others must fail.
  const path_case cases[] = {
      {"complete run", {}, nullptr, {}},
      {"credential on standard input", {}, nullptr, {}, true},
      {"preview", {}, nullptr, {"-p"}},
      {"preview in UTF-8", {}, nullptr, {"-pu"}},
      {"reply echoing the token", {}, "echo_token", {}},
      {"HTTP 500", {}, "http500", {}},
      {"reply not UTF-8", {}, "not_utf8", {}},
      {"connection closed mid-reply", {}, "close_mid_reply", {}},
      {"reset before headers", {}, "reset_before_headers", {}},
      {"reset mid-body", {}, "reset_mid_body", {}},
      {"huge reply", {}, "huge_chunked", {}},
      {"huge header", {}, "huge_header", {}},
      {"stall", {}, "stall", {}},
      {"redirect to HTTP", {}, "redirect_http", {}},
      {"307 elsewhere", {}, "redirect_307", {}},
      {"self-signed certificate", {.cert = "self-signed"}, nullptr, {}},
      {"expired certificate", {.cert = "expired"}, nullptr, {}},
      {"wrong host", {.cert = "wrong-host"}, nullptr, {}},
      {"TLS 1.0 only", {.tls_min = "1.0", .tls_max = "1.0"}, nullptr, {}},
      {"option error after the token", {}, nullptr, {"-x"}},
      {"help", {}, nullptr, {"-h"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A sandbox per case keeps the request log and the state to this one run.
    auto sandbox = sandbox_process::start(c.settings);
    ASSERT_TRUE(sandbox) << sandbox.error();
    if (c.fault) {
      ASSERT_TRUE(sandbox->set_fault(c.fault, "any", 0, 0));
    }
    std::vector<std::string> args = {sandbox->base_url(), sandbox->ca_file(), "--timeout=2"};
    args.insert(args.end(), {"-t", c.token_on_stdin ? "-" : credential});
    // These go after -t and before -d, so for "-x" the credential already stands in front of the
    // option that fails.
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    args.insert(args.end(), {"-d", "example.com", "-f", path});
    const process_result result =
        run_process(built_program("o2t_run_against"), args,
                    c.token_on_stdin ? std::optional<std::string>(credential + "\n") : std::nullopt);
    // Both spellings are sought, because a message quoting the form body would show only the
    // encoded one.
    for (const std::string* stream : {&result.out, &result.err}) {
      EXPECT_EQ(stream->find(token), std::string::npos);
      EXPECT_EQ(stream->find(encoded), std::string::npos);
    }
    const auto requests = sandbox->requests();
    ASSERT_TRUE(requests) << requests.error();
    // A run that sent nothing, such as the help case, has nothing to check here; no request is
    // demanded of it.
    for (const logged_request& request : *requests) {
      EXPECT_EQ(request.path.find(encoded), std::string::npos);
      for (const auto& [name, value] : request.headers) {
        EXPECT_EQ(value.find(token), std::string::npos) << name;
        EXPECT_EQ(value.find(encoded), std::string::npos) << name;
      }
      // The comma of "12345," is encoded as %2C. This also proves that `encoded` is the spelling
      // really sent, without which the searches above could pass for the wrong reason.
      EXPECT_NE(request.body.find("login_token=12345%2C" + encoded), std::string::npos);
    }
    const auto state = sandbox->state_json();
    ASSERT_TRUE(state) << state.error();
    EXPECT_EQ(state->find(token), std::string::npos);
  }
}
