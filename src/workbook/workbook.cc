#include "workbook/workbook.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "common/file_bytes.h"
#include "workbook/format.h"
#include "workbook/compound_workbook.h"

namespace {

// No real export comes near this; a larger file is refused before it is read.
constexpr std::uint64_t max_file_size = 512ull << 20;

workbook_error out_of_memory() { return {workbook_error::kind::too_large, "out of memory"}; }

workbook_error read_error(int error) {
  return {workbook_error::kind::cannot_read, std::strerror(error), error};
}

}  // namespace

workbook_result open_workbook_bytes(std::span<const std::uint8_t> bytes) {
  // The readers allocate as the workbook's data arrives; a workbook that
  // needs more memory than there is ends as one too large, not as an abort.
  try {
    switch (format_of(bytes)) {
      case workbook_format::xlsx: return read_xlsx(bytes);
      case workbook_format::xls: return read_xls(bytes);
      case workbook_format::other: break;
    }
  } catch (const std::bad_alloc&) {
    return std::unexpected(out_of_memory());
  }
  return std::unexpected(refusal_of_other(bytes));
}

workbook_result open_workbook(const std::string& path) {
  auto read = read_regular_file(path, max_file_size);
  if (!read) {
    switch (read.error().what) {
      case file_read_failure::kind::cannot_read: return std::unexpected(read_error(read.error().error));
      case file_read_failure::kind::not_regular:
        return std::unexpected(workbook_error{workbook_error::kind::not_a_workbook, {}});
      case file_read_failure::kind::too_large:
        return std::unexpected(workbook_error{workbook_error::kind::too_large, "the file is larger than 512 MiB"});
      case file_read_failure::kind::out_of_memory: return std::unexpected(out_of_memory());
    }
    return std::unexpected(read_error(EIO));
  }
  std::vector<std::uint8_t> bytes = std::move(*read);
  if (format_of(bytes) == workbook_format::xls) {
    // The streams are copies of the file's sectors; the file itself is not
    // needed while they are decrypted and read, so it goes first.
    try {
      auto streams = read_compound_streams(bytes);
      if (!streams) return std::unexpected(streams.error());
      std::vector<std::uint8_t>().swap(bytes);
      return read_compound_workbook(std::move(*streams));
    } catch (const std::bad_alloc&) {
      return std::unexpected(out_of_memory());
    }
  }
  return open_workbook_bytes(bytes);
}
