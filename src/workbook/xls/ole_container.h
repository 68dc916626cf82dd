// Reads an OLE2 compound file (the container of a legacy workbook, and of
// an encrypted OOXML package) from bytes in memory: the header, the FAT
// (through the DIFAT), the directory, the mini FAT and the mini stream,
// each checked against the file before it is used, so that a damaged or
// lying file is refused with a reason and never read past its end. Only
// the streams of the root storage are handed out; what is inside them is
// the callers' business (the BIFF readers, biff_records.h).
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/workbook.h"

// One entry of the root storage.
struct compound_entry {
  std::string name;    // UTF-8
  bool is_stream;      // else a storage, whose entries are not read
  std::uint64_t size;  // in bytes, for a stream
};

class compound_file {
 public:
  // not_a_workbook when `file` does not start with the compound-file
  // signature; corrupt when the header, the FAT or the directory fails a
  // check. The file's bytes must outlive the object.
  static std::expected<compound_file, workbook_error> open(std::span<const std::uint8_t> file);

  // The root storage's entries, in the directory's order.
  const std::vector<compound_entry>& root_entries() const { return entries_; }

  // The root entry named `name`, compared without regard to ASCII case as
  // compound-file names are; nullptr when there is none.
  const compound_entry* find(std::string_view name) const;

  // The bytes of a stream of the root storage, read through its sector
  // chain; `label` names it in messages ("the workbook stream"). corrupt
  // when the chain or the size fails a check.
  std::expected<std::vector<std::uint8_t>, workbook_error> read_stream(const compound_entry& entry,
                                                                        const std::string& label) const;
  // The same, by name; not_a_workbook when the root has no such stream.
  std::expected<std::vector<std::uint8_t>, workbook_error> read_stream(std::string_view name) const;

 private:
  struct mini_stream {
    std::vector<std::uint32_t> sectors;  // the root entry's chain
    std::uint64_t size = 0;
    std::vector<std::uint32_t> fat;  // the mini FAT
  };

  std::span<const std::uint8_t> file_;
  unsigned shift_ = 9;              // sectors of 1 << shift_ bytes
  std::uint32_t sector_count_ = 0;  // sectors after the header, a partial last one included
  std::vector<std::uint32_t> fat_;
  std::vector<compound_entry> entries_;
  // For each of entries_, its first sector (a mini sector for a stream
  // under 4096 bytes).
  std::vector<std::uint32_t> starts_;
  // Made when the file is opened but needed only for a small stream: a
  // file whose mini stream is damaged may still hand out its large ones.
  std::expected<mini_stream, workbook_error> mini_;

  friend class compound_file_reader;
  compound_file() : mini_(std::unexpected(workbook_error{})) {}
};

// The bytes of the "Workbook" (BIFF8) or else the "Book" (BIFF5/7) stream;
// not_a_workbook when the compound file has neither, corrupt when the
// container fails a check or the stream does not fit its sectors.
std::expected<std::vector<std::uint8_t>, workbook_error> read_workbook_stream(
    std::span<const std::uint8_t> file);
