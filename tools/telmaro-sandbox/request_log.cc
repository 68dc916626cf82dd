// Storage and JSON lines of the request log.
#include "telmaro-sandbox/request_log.h"

#include "telmaro-sandbox/json_text.h"

// Keeps requests in a vector where the entry at index i has seq i + 1; add overwrites any seq the
// caller set. Nothing is removed, so json_lines can use `after` as an index. Neither method locks:
// sandbox_server holds its mutex around both.
long request_log::add(logged_request entry) {
  entry.seq = static_cast<long>(entries_.size()) + 1;
  entries_.push_back(std::move(entry));
  return entries_.back().seq;
}

std::string request_log::json_lines(long after) const {
  std::string out;
  // `after` 2 starts at index 2, which is seq 3; a negative value starts at the first entry, and
  // one past the end gives empty text.
  for (std::size_t i = after < 0 ? 0 : static_cast<std::size_t>(after); i < entries_.size(); ++i) {
    const logged_request& e = entries_[i];
    out += "{\"seq\":" + std::to_string(e.seq) + ",\"connection\":" + std::to_string(e.connection);
    out += ",\"method\":" + json_string(e.method) + ",\"path\":" + json_string(e.path);
    out += ",\"content_type\":" + json_string(e.content_type) + ",\"fault\":" + json_string(e.fault);
    out += ",\"headers\":[";
    for (std::size_t h = 0; h < e.headers.size(); ++h) {
      out += h == 0 ? "[" : ",[";
      out += json_string(e.headers[h].first) + "," + json_string(e.headers[h].second) + "]";
    }
    out += "],\"body\":" + json_string(e.body) + "}\n";
  }
  return out;
}
