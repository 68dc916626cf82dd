#include "workbook/workbook.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>

#include "common/large_allocator.h"
#include "workbook/xls/ole_container.h"

namespace {

// No real export comes near this; a larger file is refused before it is read.
constexpr std::uint64_t max_file_size = 512ull << 20;

constexpr std::array<std::uint8_t, 4> zip_magic{0x50, 0x4B, 0x03, 0x04};
constexpr std::array<std::uint8_t, 8> ole2_magic{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

bool starts_with(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> magic) {
  return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

// Excel 2.x to 4.0 wrote a bare BIFF stream, no container: it starts with a
// BOF record (type 0x0009, 0x0209, 0x0409 or 0x0809, little-endian).
bool is_bare_biff(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 4 && bytes[0] == 0x09 && (bytes[1] == 0x00 || bytes[1] == 0x02 || bytes[1] == 0x04 || bytes[1] == 0x08);
}

struct fd_closer {
  int fd;
  ~fd_closer() {
    if (fd >= 0) ::close(fd);
  }
};

workbook_error out_of_memory() { return {workbook_error::kind::too_large, "out of memory"}; }

workbook_error read_error(int error) {
  return {workbook_error::kind::cannot_read, std::strerror(error)};
}

}  // namespace

workbook_result open_workbook_bytes(std::span<const std::uint8_t> bytes) {
  // The readers allocate as the workbook's data arrives; a workbook that
  // needs more memory than there is ends as one too large, not as an abort.
  try {
    if (starts_with(bytes, zip_magic)) return read_xlsx(bytes);
    if (starts_with(bytes, ole2_magic)) return read_xls(bytes);
    if (is_bare_biff(bytes)) return read_xls(bytes);  // which refuses it as too old, by name
  } catch (const std::bad_alloc&) {
    return std::unexpected(out_of_memory());
  }
  return std::unexpected(workbook_error{workbook_error::kind::not_a_workbook, {}});
}

workbook_result open_workbook(const std::string& path) {
  // O_NONBLOCK: a FIFO given as the path must not hang the open; it is
  // refused below as no regular file.
  fd_closer file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  if (file.fd < 0) return std::unexpected(read_error(errno));
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) return std::unexpected(read_error(errno));
  if (S_ISDIR(info.st_mode)) return std::unexpected(read_error(EISDIR));
  if (!S_ISREG(info.st_mode))
    return std::unexpected(workbook_error{workbook_error::kind::not_a_workbook, {}});
  if (static_cast<std::uint64_t>(info.st_size) > max_file_size)
    return std::unexpected(workbook_error{workbook_error::kind::too_large,
                                          "the file is larger than 512 MiB"});
  large_vector<std::uint8_t> bytes;
  try {
    bytes.resize(static_cast<std::size_t>(info.st_size));
  } catch (const std::bad_alloc&) {
    return std::unexpected(out_of_memory());
  }
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::read(file.fd, bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(read_error(errno));
    }
    if (got == 0) break;  // the file shrank while we read it
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  if (starts_with(bytes, ole2_magic)) {
    // The workbook stream is a copy of the file's sectors; the file itself
    // is not needed while the stream is read, so it goes first.
    try {
      auto stream = read_workbook_stream(bytes);
      if (!stream) return std::unexpected(stream.error());
      large_vector<std::uint8_t>().swap(bytes);
      return read_xls_stream(*stream);
    } catch (const std::bad_alloc&) {
      return std::unexpected(out_of_memory());
    }
  }
  return open_workbook_bytes(bytes);
}
