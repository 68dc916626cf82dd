#include "app/credential.h"

#include <algorithm>
#include <cerrno>

#include "api/form_encoding.h"
#include "app/texts.h"
#include "common/interrupt.h"
#include "common/print_gbk.h"
#include "common/terminal.h"

namespace {

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The part before the first comma, when it is an API ID and so may be shown.
std::string_view shown_id(std::string_view credential) {
  const auto comma = credential.find(',');
  if (comma == std::string_view::npos) return {};
  const std::string_view id = credential.substr(0, comma);
  return all_digits(id) ? id : std::string_view{};
}

void hide_everywhere(std::string_view secret) {
  hide_in_console(std::string(secret));
  const std::string encoded = form_escape(secret);
  if (encoded != secret) hide_in_console(encoded);
}

}  // namespace

std::string_view token_part(std::string_view credential) {
  const auto comma = credential.find(',');
  return comma == std::string_view::npos ? credential : credential.substr(comma + 1);
}

std::string shown_credential(std::string_view credential) {
  if (credential.empty()) return {};
  const std::string_view id = shown_id(credential);
  return id.empty() ? "***" : std::string(id) + ",***";
}

void hide_token(std::string_view credential) {
  if (!shown_id(credential).empty()) {
    hide_everywhere(token_part(credential));
    return;
  }
  // No API ID in front: which part is the secret is unknown (a swapped
  // "token,ID" has it first). The whole first, so that it shows as one
  // "***" rather than in pieces; then each part, except an all-digit one,
  // which can only be the ID and would mask every such number in a reply.
  hide_everywhere(credential);
  const auto comma = credential.find(',');
  if (comma == std::string_view::npos) return;
  for (const std::string_view part : {credential.substr(0, comma), credential.substr(comma + 1)})
    if (!all_digits(part)) hide_everywhere(part);
}

credential_input read_credential_from_stdin() {
  const terminal_output terminal;
  credential_input input;
  std::string line;
  bool got_any = false;
  {
    // While waiting for the line, Ctrl-C or SIGTERM interrupts the read
    // instead of ending the process with echo still off.
    const interrupt_watch waiting;
    // Echo goes off before the prompt shows, so nothing typed at the
    // prompt is ever echoed.
    const stdin_echo_off quiet;
    if (stdin_is_terminal()) {
      std::string prompt;
      append_console_text(prompt, credential_prompt, terminal.takes_unicode());
      terminal.write(prompt);
    }
    for (;;) {
      char c = 0;
      const int got = read_stdin_byte(c);
      if (got < 0 && errno == EINTR && waiting.caught() == 0) continue;
      if (got <= 0) break;
      got_any = true;
      if (c == '\n') break;
      line += c;
    }
    // The person's Enter was not echoed; end the prompt's line.
    if (quiet.active()) terminal.write("\n");
    input.interrupted_by = waiting.caught();
  }
  if (input.interrupted_by != 0 || !got_any) return input;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  input.line = std::move(line);
  return input;
}
