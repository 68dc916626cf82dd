// Text as SpreadsheetML stores it: the _xHHHH_ escapes of ST_Xstring, and
// the visible text of a rich string (<si> or <is>): its plain <t> and the
// <t> of each run joined, phonetic runs (<rPh>) left out. Where the text
// goes is the caller's.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The main namespaces of SpreadsheetML (transitional and strict).
bool is_spreadsheetml(std::string_view ns);

// `text` with each _xHHHH_ (hexadecimal, either case) replaced by the UTF-16
// code unit it names: a surrogate pair given as two escapes makes one
// character, a lone surrogate becomes U+FFFD. "_x005F_" is how a writer
// keeps a literal "_x....", so decoding runs once, left to right.
std::string decode_xstring(std::string_view text);

// Excel holds at most 32,767 characters in a cell, and written out none
// takes more than the 7 bytes of an _xHHHH_ escape: text past this is no
// cell's, and is refused before it is kept.
inline constexpr std::size_t max_cell_text_bytes = 7 * 32767;

// Fed the events inside one <si> or <is> element (depth 1 = its children);
// collects the visible text.
class rich_text_collector {
 public:
  void start(int depth, std::string_view ns, std::string_view name);
  void end(int depth);
  void text(std::string_view piece);

  // The text so far; the collector starts over.
  std::string take();

  // Bytes collected so far, decoded or not.
  std::size_t size() const { return text_.size() + run_.size(); }

 private:
  void flush_run();

  std::string text_;
  std::string run_;          // raw text of the <t> being read, decoded when it ends
  bool in_run_ = false;      // inside a <t> whose text is visible
  bool in_r_ = false;        // inside a rich-text run <r> at depth 1
  int t_depth_ = 0;
};
