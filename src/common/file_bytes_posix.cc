#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "common/file_bytes.h"

namespace {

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

std::unexpected<file_read_failure> cannot_read(int error) {
  return std::unexpected(file_read_failure{file_read_failure::kind::cannot_read, error});
}

}  // namespace

std::expected<std::vector<std::uint8_t>, file_read_failure> read_regular_file(const std::string& path,
                                                                                std::uint64_t max_size) {
  // O_NONBLOCK: a FIFO given as the path must not hang the open; it is
  // refused below as no regular file.
  fd_closer file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  if (file.get() < 0) return cannot_read(errno);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return cannot_read(errno);
  if (S_ISDIR(info.st_mode)) return cannot_read(EISDIR);
  if (!S_ISREG(info.st_mode)) return std::unexpected(file_read_failure{file_read_failure::kind::not_regular});
  if (static_cast<std::uint64_t>(info.st_size) > max_size)
    return std::unexpected(file_read_failure{file_read_failure::kind::too_large});
  std::vector<std::uint8_t> bytes;
  try {
    bytes.resize(static_cast<std::size_t>(info.st_size));
  } catch (const std::bad_alloc&) {
    return std::unexpected(file_read_failure{file_read_failure::kind::out_of_memory});
  }
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return cannot_read(errno);
    }
    if (got == 0) break;  // the file shrank while we read it
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
}
