// libzip over a memory buffer, members found by part name and streamed in
// chunks, counted against their declared size and the caps; the layout
// check is zip_layout's.
#include "workbook/xlsx/zip_container.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <vector>

#include "workbook/xlsx/fault.h"
#include "workbook/xlsx/zip_layout.h"

// zip_discard closes the archive without writing anything back and gives up the source that the
// archive took over in open.
void zip_archive_deleter::operator()(zip* archive) const { zip_discard(archive); }

namespace {

// Matters only until the archive is open: open releases the pointer once libzip has taken the
// source.
struct zip_source_deleter {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using zip_source_ptr = std::unique_ptr<zip_source_t, zip_source_deleter>;

// Closes the member on every way out of read, including when the sink stops it halfway.
struct zip_file_closer {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using zip_file_ptr = std::unique_ptr<zip_file_t, zip_file_closer>;

// zip_error_t is a value that libzip fills and that must be finalised.
class zip_error_holder {
 public:
  zip_error_holder() { zip_error_init(&error_); }
  ~zip_error_holder() { zip_error_fini(&error_); }
  // A copy would hold the same libzip error and finalise it a second time.
  zip_error_holder(const zip_error_holder&) = delete;
  zip_error_holder& operator=(const zip_error_holder&) = delete;
  zip_error_t* get() { return &error_; }

 private:
  zip_error_t error_;
};

constexpr std::size_t chunk_size = 64 * 1024;
constexpr std::array<std::uint8_t, 4> local_header_magic{0x50, 0x4B, 0x03, 0x04};

// Our words for what libzip reports, so details stay stable and ASCII.
std::string_view zip_problem(int code) {
  switch (code) {
    case ZIP_ER_CRC: return "CRC-32 mismatch: the data is damaged";
    case ZIP_ER_EXISTS: return "two members have the same name";
    case ZIP_ER_INCONS: return "the zip headers are inconsistent (duplicate or overlapping members, or headers that disagree)";
    case ZIP_ER_NOZIP: return "no zip central directory: the file is truncated or damaged";
    case ZIP_ER_EOF: return "the zip data ends early";
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA: return "the compressed data is damaged";
    case ZIP_ER_MULTIDISK: return "multi-disk zip archives are not read";
    case ZIP_ER_MEMORY: return "out of memory";
    default: return "the zip data is damaged";
  }
}

// Running out of memory is reported as too_large, and a code with no case of its own counts as
// corrupt.
workbook_error::kind kind_of_zip_problem(int code) {
  switch (code) {
    case ZIP_ER_MEMORY: return workbook_error::kind::too_large;
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_MULTIDISK: return workbook_error::kind::unsupported;
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD: return workbook_error::kind::encrypted;
    default: return workbook_error::kind::corrupt;
  }
}

// The texts for compression and encryption are set here because zip_problem has no case for those
// codes and would call the data damaged.
workbook_error member_fault(const std::string& name, int code) {
  std::string_view problem = zip_problem(code);
  if (code == ZIP_ER_COMPNOTSUPP) problem = "the member uses a compression method that is not read";
  if (kind_of_zip_problem(code) == workbook_error::kind::encrypted) problem = "the member is encrypted";
  return part_fault(kind_of_zip_problem(code), name, problem);
}

}  // namespace

// "XL\Workbook.XML" becomes "xl/workbook.xml". Bytes outside A to Z and the backslash stay as they
// are, whatever the locale. Keys are stored and looked up through this function, so a change here
// applies to open, contains and read alike.
std::string part_name_key(std::string_view name) {
  std::string key(name);
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    else if (c == '\\') c = '/';
  }
  return key;
}

// Lists the names twice: first raw, for the layout check and the messages, then converted, as keys
// of members_. An entry's libzip index is also its position in `names`, and read later opens the
// member by that index.
std::expected<zip_container, workbook_error> zip_container::open(std::span<const std::uint8_t> bytes) {
  zip_error_holder error;
  // The 0 tells libzip not to free the buffer: it stays the caller's and is read in place.
  zip_source_ptr source(zip_source_buffer_create(bytes.data(), bytes.size(), 0, error.get()));
  if (!source)
    return std::unexpected(workbook_error{workbook_error::kind::too_large, "zip container: out of memory"});
  // Without ZIP_CHECKCONS: libzip's check refuses harmless differences
  // between the headers, and zip_layout checks what matters instead.
  zip* archive = zip_open_from_source(source.get(), ZIP_RDONLY, error.get());
  // On failure libzip has not taken the source, so `source` still frees it on return.
  if (archive == nullptr) {
    const int code = zip_error_code_zip(error.get());
    // Tells a damaged zip from a file of another kind. A zip cut short still starts with 50 4B 03
    // 04 and is reported as corrupt; a text file has neither that start nor a directory and
    // becomes not_a_workbook.
    const bool looks_like_zip =
        bytes.size() >= local_header_magic.size() &&
        std::equal(local_header_magic.begin(), local_header_magic.end(), bytes.begin());
    if (code == ZIP_ER_NOZIP && !looks_like_zip)
      return std::unexpected(workbook_error{workbook_error::kind::not_a_workbook,
                                            "zip container: the file is not a zip archive"});
    return std::unexpected(
        workbook_error{kind_of_zip_problem(code), "zip container: " + std::string(zip_problem(code))});
  }
  // Must follow the successful open: freeing the source here as well as through the archive would
  // release it twice.
  source.release();  // the archive owns it now
  zip_container package(archive);

  std::vector<std::string> names;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    // Raw names, because the layout check compares them byte for byte with those in the central
    // directory.
    const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    // A null name still takes a place, so that positions in `names` keep matching libzip's
    // indexes.
    names.emplace_back(name == nullptr ? "" : name);
  }
  if (const auto fault = member_layout_fault(bytes, names))
    return std::unexpected(workbook_error{workbook_error::kind::corrupt, "zip container: " + *fault});

  // Names as libzip gives them by default: UTF-8, or CP437 turned into it.
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
    if (name == nullptr)  // the names were read above: only converting one can fail
      return std::unexpected(workbook_error{workbook_error::kind::too_large, "zip container: out of memory"});
    // emplace leaves an existing key alone, so `kept` then points at the earlier member. With
    // "xl/a.xml" at index 0 and "XL\a.xml" at index 3, the second is not added and kept->second is
    // 0.
    const auto [kept, added] = package.members_.emplace(part_name_key(name), static_cast<std::uint64_t>(i));
    if (added) continue;
    const std::string first = names[kept->second];
    // The raw names decide the message: identical ones are a plain duplicate, while different
    // spellings of one part are both quoted so that the user can tell them apart.
    if (first == names[static_cast<std::size_t>(i)])
      return std::unexpected(workbook_error{workbook_error::kind::corrupt,
                                            "zip container: " + std::string(zip_problem(ZIP_ER_EXISTS))});
    return std::unexpected(workbook_error{workbook_error::kind::corrupt,
                                          "zip container: members " + quoted(first) + " and " +
                                              quoted(names[static_cast<std::size_t>(i)]) + " name the same part"});
  }
  return package;
}

bool zip_container::contains(const std::string& name) const { return members_.contains(part_name_key(name)); }

// The caps are tested against the declared size before anything is inflated, and the loop then
// holds the member to that size. The sink gets data before the CRC-32 is known, so what it has
// collected counts only once read returns success.
std::expected<void, workbook_error> zip_container::read(const std::string& name, const chunk_sink& consume) {
  const auto found = members_.find(part_name_key(name));
  if (found == members_.end())
    return std::unexpected(part_fault(workbook_error::kind::corrupt, name, "the part is missing"));
  const auto entry = static_cast<zip_uint64_t>(found->second);

  zip_stat_t stat;
  zip_stat_init(&stat);
  // libzip marks in `valid` which fields it filled in; without that bit `size` means nothing.
  if (zip_stat_index(archive_.get(), entry, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0)
    return std::unexpected(part_fault(workbook_error::kind::corrupt, name, "the zip entry has no size"));
  const std::uint64_t declared = stat.size;
  if (declared > max_member_size)
    return std::unexpected(part_fault(workbook_error::kind::too_large, name,
                                      "the member inflates to more than 256 MiB"));
  // With 900 MiB already inflated, 124 MiB are left, so a member declaring 200 MiB is refused here
  // although it is under its own cap.
  if (declared > max_package_size - inflated_total_)
    return std::unexpected(part_fault(workbook_error::kind::too_large, name,
                                      "the package inflates to more than 1 GiB"));

  zip_file_ptr file(zip_fopen_index(archive_.get(), entry, 0));
  // With no file handle to ask, the error is taken from the archive; once the member is open,
  // errors come from the file.
  if (!file) return std::unexpected(member_fault(name, zip_error_code_zip(zip_get_error(archive_.get()))));

  // One buffer serves all chunks, so the view passed to the sink holds good only during that call.
  std::string chunk(chunk_size, '\0');
  std::uint64_t inflated = 0;
  for (;;) {
    const zip_int64_t got = zip_fread(file.get(), chunk.data(), chunk.size());
    if (got < 0) return std::unexpected(member_fault(name, zip_error_code_zip(zip_file_get_error(file.get()))));
    // Only a read of zero ends the loop, even when the declared bytes are all in: libzip compares
    // the CRC-32 on reaching the end of the data, and stopping sooner would skip that.
    if (got == 0) break;
    inflated += static_cast<std::uint64_t>(got);
    // Counts across calls and is not taken back on failure: reading a member twice counts it
    // twice.
    inflated_total_ += static_cast<std::uint64_t>(got);
    // Tested before the sink is called, so the chunk that goes past the declared size is not
    // handed on.
    if (inflated > declared)
      return std::unexpected(part_fault(workbook_error::kind::corrupt, name,
                                        "the member inflates to more bytes than its declared size"));
    if (auto taken = consume(std::string_view(chunk.data(), static_cast<std::size_t>(got))); !taken)
      return taken;
  }
  if (inflated < declared)
    return std::unexpected(part_fault(workbook_error::kind::corrupt, name,
                                      "the member inflates to fewer bytes than its declared size"));
  return {};
}
