#include "common/print_gbk.h"

#include <algorithm>
#include <vector>

#include "common/console_output.h"
#include "common/gbk.h"
#include "common/utf8.h"

namespace {

console_encoding current_encoding = console_encoding::gbk;
std::string* capture_target = nullptr;
bool failed = false;
bool buffered = false;
std::string pending;  // lines collected while buffered
std::vector<std::string> secrets;

constexpr std::size_t pending_limit = 64 * 1024;

std::string without_secrets(std::string_view text) {
  std::string out(text);
  for (const std::string& secret : secrets) {
    for (std::size_t at = out.find(secret); at != std::string::npos; at = out.find(secret, at + 3))
      out.replace(at, secret.size(), "***");
  }
  return out;
}

}  // namespace

void set_console_encoding(console_encoding encoding) { current_encoding = encoding; }

void hide_in_console(std::string secret) {
  if (!secret.empty()) secrets.push_back(std::move(secret));
}

bool console_failed() { return failed; }

void set_console_buffered(bool on) {
  if (!on) flush_console();
  buffered = on;
}

void flush_console() {
  if (pending.empty()) return;
  if (capture_target)
    capture_target->append(pending);
  else if (!write_stdout(pending))
    failed = true;
  pending.clear();
}

namespace {

// Appends `shown` as the console encodes it, secrets masked, without a
// line break. A Unicode console (console_output.h) is handed UTF-8.
void append_console_text(std::string& line, std::string_view shown, bool unicode_console) {
  std::string unmasked;
  if (!secrets.empty()) unmasked = without_secrets(shown);
  const std::string_view text = secrets.empty() ? shown : std::string_view(unmasked);
  const std::size_t start = line.size();
  if (current_encoding == console_encoding::utf8 || unicode_console) {
    append_replacing_invalid_utf8(line, text);
  } else if (append_gbk(line, text) != 0) {
    // No converter: the ASCII part still says something useful, and
    // every other character shows as one "?", as in a reply.
    failed = true;
    line.resize(start);
    for (std::string_view rest = text; !rest.empty();) {
      const std::size_t length = std::max<std::size_t>(utf8_char_length(rest), 1);
      line += length == 1 && static_cast<unsigned char>(rest[0]) < 0x80 ? rest[0] : '?';
      rest.remove_prefix(length);
    }
  }
}

}  // namespace

std::string console_text(std::string_view utf8_text, bool unicode_console) {
  std::string bytes;
  append_console_text(bytes, utf8_text, unicode_console);
  return bytes;
}

void print_gbk(std::string_view shown) {
  // While buffered the line goes straight onto what is collected;
  // otherwise into one buffer that every line reuses.
  static std::string single_line;
  std::string& line = buffered ? pending : single_line;
  if (!buffered) line.clear();
  append_console_text(line, shown, !capture_target && stdout_is_unicode_console());
  line += '\n';
  if (buffered) {
    if (pending.size() >= pending_limit) flush_console();
    return;
  }
  if (capture_target) {
    capture_target->append(line);
    return;
  }
  // A raw write: nothing is buffered, so nothing waits for a flush.
  if (!write_stdout(line)) failed = true;
}

scoped_console_capture::scoped_console_capture()
    : previous_(capture_target),
      previous_encoding_(current_encoding),
      previous_failed_(failed),
      previous_secret_count_(secrets.size()),
      previous_buffered_(buffered) {
  capture_target = &bytes_;
}

scoped_console_capture::~scoped_console_capture() {
  flush_console();
  buffered = previous_buffered_;
  capture_target = previous_;
  current_encoding = previous_encoding_;
  failed = previous_failed_;
  secrets.resize(previous_secret_count_);
}
