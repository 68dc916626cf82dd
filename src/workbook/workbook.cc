#include "workbook/workbook.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "workbook/format.h"
#include "workbook/compound_workbook.h"

namespace {

// No real export comes near this; a larger file is refused before it is read.
constexpr std::uint64_t max_file_size = 512ull << 20;

// Owns an open file descriptor; one owner, so one close.
class fd_closer {
 public:
  explicit fd_closer(int fd) : fd_(fd) {}
  fd_closer(const fd_closer&) = delete;
  fd_closer& operator=(const fd_closer&) = delete;
  ~fd_closer() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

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
  // O_NONBLOCK: a FIFO given as the path must not hang the open; it is
  // refused below as no regular file.
  fd_closer file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  if (file.get() < 0) return std::unexpected(read_error(errno));
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return std::unexpected(read_error(errno));
  if (S_ISDIR(info.st_mode)) return std::unexpected(read_error(EISDIR));
  if (!S_ISREG(info.st_mode))
    return std::unexpected(workbook_error{workbook_error::kind::not_a_workbook, {}});
  if (static_cast<std::uint64_t>(info.st_size) > max_file_size)
    return std::unexpected(workbook_error{workbook_error::kind::too_large,
                                          "the file is larger than 512 MiB"});
  std::vector<std::uint8_t> bytes;
  try {
    bytes.resize(static_cast<std::size_t>(info.st_size));
  } catch (const std::bad_alloc&) {
    return std::unexpected(out_of_memory());
  }
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(read_error(errno));
    }
    if (got == 0) break;  // the file shrank while we read it
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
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
