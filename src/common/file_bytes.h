// Reading a whole file by its UTF-8 name, as this platform opens files:
// open(2) on POSIX (file_bytes_posix.cc), the wide name on Windows
// (file_bytes_win32.cc), where the ANSI code page cannot name every path.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

struct file_read_failure {
  enum class kind {
    cannot_read,    // errno says why
    not_regular,    // a FIFO, a device, ...
    too_large,      // larger than the limit asked for
    out_of_memory,
  };
  kind what;
  int error = 0;  // for cannot_read: ENOENT, EACCES, EISDIR, ...
};

// The bytes of the regular file at `utf8_path`, at most `max_size` of them.
// A FIFO does not hang the open: it is refused as no regular file.
std::expected<std::vector<std::uint8_t>, file_read_failure> read_regular_file(const std::string& utf8_path,
                                                                                std::uint64_t max_size);
