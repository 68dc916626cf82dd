// Files by their wide name: the UTF-8 path (from the UTF-16 command line,
// see command_line.h) turned back into UTF-16, so a path of any script
// opens whatever the ANSI code page. Windows' errors become the errno
// values the POSIX side reports, so the messages are the same.
#include <windows.h>

#include <cerrno>
#include <algorithm>
#include <new>

#include "common/file_bytes.h"
#include "common/wide_text.h"

namespace {

class handle_closer {
 public:
  explicit handle_closer(HANDLE handle) : handle_(handle) {}
  handle_closer(const handle_closer&) = delete;
  handle_closer& operator=(const handle_closer&) = delete;
  ~handle_closer() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

int errno_of(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    default: return EIO;
  }
}

std::unexpected<file_read_failure> cannot_read(int error) {
  return std::unexpected(file_read_failure{file_read_failure::kind::cannot_read, error});
}

}  // namespace

std::expected<std::vector<std::uint8_t>, file_read_failure> read_regular_file(const std::string& path,
                                                                                std::uint64_t max_size) {
  const std::wstring wide = utf8_to_wide(path);
  if (path.empty()) return cannot_read(ENOENT);
  // A directory opens only with backup semantics; it is then refused as
  // the POSIX side refuses it. A named pipe is refused by its type.
  handle_closer file{CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
  if (file.get() == INVALID_HANDLE_VALUE) return cannot_read(errno_of(GetLastError()));
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(file.get()) != FILE_TYPE_DISK)
    return std::unexpected(file_read_failure{file_read_failure::kind::not_regular});
  if (!GetFileInformationByHandle(file.get(), &info)) return cannot_read(errno_of(GetLastError()));
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return cannot_read(EISDIR);
  const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (size > max_size) return std::unexpected(file_read_failure{file_read_failure::kind::too_large});
  std::vector<std::uint8_t> bytes;
  try {
    bytes.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return std::unexpected(file_read_failure{file_read_failure::kind::out_of_memory});
  }
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - filled, 1u << 24));
    if (!ReadFile(file.get(), bytes.data() + filled, want, &got, nullptr)) return cannot_read(errno_of(GetLastError()));
    if (got == 0) break;  // the file shrank while we read it
    filled += got;
  }
  bytes.resize(filled);
  return bytes;
}
