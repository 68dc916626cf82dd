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
bool write_failed = false;
console_line_hook line_hook;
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

// Standard output (console_output.h), with the line hook around the write.
bool write_all(std::string_view bytes) {
  if (line_hook.before) line_hook.before();
  const bool written = write_stdout(bytes);
  if (!written) write_failed = true;
  if (line_hook.after) line_hook.after();
  return written;
}

}  // namespace

void set_console_encoding(console_encoding encoding) { current_encoding = encoding; }

void hide_in_console(std::string secret) {
  if (!secret.empty()) secrets.push_back(std::move(secret));
}

bool console_failed() { return failed; }

bool console_write_failed() { return write_failed; }

void set_console_line_hook(console_line_hook hook) { line_hook = hook; }

namespace {

// Appends `text` as the console encodes it; a Unicode console
// (console_output.h) is handed UTF-8. With no GBK converter the ASCII part
// still says something useful, and every other character shows as one
// "?", as in a reply; false then.
bool convert(std::string& out, std::string_view text, bool unicode_console) {
  const std::size_t start = out.size();
  if (current_encoding == console_encoding::utf8 || unicode_console) {
    append_replacing_invalid_utf8(out, text);
    return true;
  }
  if (append_gbk(out, text) == 0) return true;
  out.resize(start);
  for (std::string_view rest = text; !rest.empty();) {
    const std::size_t length = std::max<std::size_t>(utf8_char_length(rest), 1);
    out += length == 1 && static_cast<unsigned char>(rest[0]) < 0x80 ? rest[0] : '?';
    rest.remove_prefix(length);
  }
  return false;
}

// The same with the secrets masked; a failed conversion is remembered.
void append_masked(std::string& out, std::string_view shown, bool unicode_console) {
  std::string unmasked;
  if (!secrets.empty()) unmasked = without_secrets(shown);
  if (!convert(out, secrets.empty() ? shown : std::string_view(unmasked), unicode_console)) failed = true;
}

}  // namespace

void append_console_text(std::string& out, std::string_view utf8_text, bool unicode_console) {
  append_masked(out, utf8_text, unicode_console);
}

void set_console_buffered(bool on) {
  if (!on) flush_console();
  buffered = on;
}

void flush_console() {
  if (pending.empty()) return;
  if (capture_target)
    capture_target->append(pending);
  else if (!write_all(pending))
    failed = true;
  pending.clear();
}

void print_gbk(std::string_view shown) {
  // While buffered the line goes straight onto what is collected;
  // otherwise into one buffer that every line reuses.
  static std::string single_line;
  std::string& line = buffered ? pending : single_line;
  if (!buffered) line.clear();
  append_masked(line, shown, !capture_target && stdout_is_unicode_console());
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
  if (!write_all(line)) failed = true;
}

scoped_console_capture::scoped_console_capture()
    : previous_(capture_target),
      previous_encoding_(current_encoding),
      previous_failed_(failed),
      previous_write_failed_(write_failed),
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
  write_failed = previous_write_failed_;
  secrets.resize(previous_secret_count_);
}
