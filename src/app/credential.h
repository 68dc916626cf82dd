// The API credential: an ID and a token joined by a comma. The ID may be
// shown when it is all digits, as an API ID is; the rest never is.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The secret part: what follows the first comma, or the whole credential
// when it has no comma (then nothing of it is safe to show).
std::string_view token_part(std::string_view credential);

// The credential as it may be shown: "12345,***", or "***" when the part
// before the comma is not an API ID (a swapped "token,ID" among them).
std::string shown_credential(std::string_view credential);

// Hides what shown_credential hides, raw and form-encoded, in everything
// printed from now on.
void hide_token(std::string_view credential);

struct credential_input {
  std::optional<std::string> line;  // nothing at end of input or when interrupted
  int interrupted_by = 0;           // SIGINT or SIGTERM, when one came while waiting
};

// The first line of standard input, without its line break. When standard
// input is a terminal, asks for it on the terminal (never on standard
// output) and keeps it from being echoed; the terminal is restored before
// this returns, also when Ctrl-C interrupted the wait.
credential_input read_credential_from_stdin();
