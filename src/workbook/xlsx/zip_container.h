// Opens a zip package held in memory with libzip, its layout checked by
// zip_layout (local headers against the central directory, overlapping
// members) and here (two members for one part name), and streams members
// out in chunks, CRC-32 checked, counting what they inflate to against
// their declared size and the reader's caps. Knows nothing of what the
// members hold.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "workbook/workbook.h"

struct zip;  // libzip's zip_t

// The form in which two names of one part compare equal: part names are
// case-insensitive (ASCII letters taken in lower case here), and some
// writers put a backslash into member names where the separator belongs.
std::string part_name_key(std::string_view name);

struct zip_archive_deleter {
  void operator()(zip* archive) const;
};

class zip_container {
 public:
  // No real export comes near these; they keep a zip bomb from running
  // the process out of memory.
  static constexpr std::uint64_t max_member_size = 256ull << 20;
  static constexpr std::uint64_t max_package_size = 1ull << 30;

  // The package over `bytes`, which must outlive it; not_a_workbook when
  // the bytes are no zip at all, corrupt when libzip refuses them.
  static std::expected<zip_container, workbook_error> open(std::span<const std::uint8_t> bytes);

  // Whether the package has a member of that part name (compared as
  // part_name_key has it).
  bool contains(const std::string& name) const;

  // Receives one inflated chunk; an error stops the read and is returned.
  using chunk_sink = std::function<std::expected<void, workbook_error>(std::string_view chunk)>;

  // Streams member `name` into `consume`. Fails with corrupt (missing,
  // damaged, CRC mismatch, more or fewer bytes than declared), too_large
  // (past a cap), encrypted or unsupported (compression method), or with
  // whatever `consume` returned.
  std::expected<void, workbook_error> read(const std::string& name, const chunk_sink& consume);

 private:
  explicit zip_container(zip* archive) : archive_(archive) {}

  std::unique_ptr<zip, zip_archive_deleter> archive_;
  std::unordered_map<std::string, std::uint64_t> members_;  // part_name_key -> libzip index
  std::uint64_t inflated_total_ = 0;
};
