// The API credential: an ID and a token joined by a comma. The ID may be
// shown; the token never is.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The secret part: what follows the first comma, or the whole credential
// when it has no comma (then nothing of it is safe to show).
std::string_view token_part(std::string_view credential);

// The credential as it may be shown: "12345,***".
std::string shown_credential(std::string_view credential);

// Hides the token, raw and form-encoded, in everything printed from now on.
void hide_token(std::string_view credential);

// The first line of standard input, without its line break; nothing at end
// of input. When standard input is a terminal, asks for it and keeps it
// from being echoed.
std::optional<std::string> read_credential_from_stdin();
