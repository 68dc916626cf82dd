// Reads the workbook globals, the first substream of a BIFF5/7 or BIFF8
// stream: the version, the code page, the worksheets (names and where
// their substreams start, in workbook order) and the shared strings. The
// worksheets themselves are read by xls_sheet.h.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/large_allocator.h"
#include "workbook/workbook.h"
#include "workbook/xls/codepage.h"

struct xls_sheet_entry {
  std::string name;     // UTF-8
  std::uint32_t offset;  // of the sheet's BOF record in the stream
};

// The SST's strings in one pool: a table of many short strings costs their
// text and one offset each, not a string object each.
class xls_shared_strings {
 public:
  std::size_t size() const { return ends_.size(); }
  std::string_view operator[](std::size_t index) const {
    const std::size_t start = index == 0 ? 0 : ends_[index - 1];
    return std::string_view(*pool_).substr(start, ends_[index] - start);
  }
  void add(std::string_view text) {
    pool_->append(text);
    ends_.push_back(pool_->size());
  }
  void reserve(std::size_t count) { ends_.reserve(count); }

  // The text of every string, for sheets to refer to.
  std::shared_ptr<const large_string> pool() const { return pool_; }

 private:
  std::shared_ptr<large_string> pool_ = std::make_shared<large_string>();
  large_vector<std::size_t> ends_;
};

struct xls_globals {
  bool biff8 = true;                    // false: BIFF5/7
  std::optional<xls_codepage> codepage;  // BIFF5/7 only
  std::vector<xls_sheet_entry> sheets;  // worksheets only, in workbook order
  xls_shared_strings shared_strings;
};

// The globals; encrypted at a FILEPASS record, unsupported for BIFF2-4 or
// an unknown version, corrupt when any record fails a check.
std::expected<xls_globals, workbook_error> read_xls_globals(std::span<const std::uint8_t> stream);
