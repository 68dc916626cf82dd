// libgsf and GLib report trouble through GLib's logging, which writes to
// standard error by default; the tool must write nothing there, so every
// channel is silenced once, before the first container is opened.
#include "workbook/xls/ole_container.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "workbook/byte_reader.h"

namespace {

struct g_object_deleter {
  void operator()(void* object) const { g_object_unref(object); }
};
using gsf_input_ptr = std::unique_ptr<GsfInput, g_object_deleter>;
using gsf_infile_ptr = std::unique_ptr<GsfInfile, g_object_deleter>;

struct g_error_deleter {
  void operator()(GError* error) const { g_error_free(error); }
};
using g_error_ptr = std::unique_ptr<GError, g_error_deleter>;

// Large enough to copy a real workbook quickly; small enough that a stream
// that declares more than it holds fails on a short read, not on a huge
// allocation inside GLib.
constexpr std::size_t read_chunk = 64 * 1024;

void drop_message(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}
void drop_text(const gchar*) {}
GLogWriterOutput drop_structured(GLogLevelFlags, const GLogField*, gsize, gpointer) {
  return G_LOG_WRITER_HANDLED;
}

void silence_glib() {
  constexpr auto every_level =
      static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION);
  g_log_set_default_handler(drop_message, nullptr);
  for (const char* domain : {"GLib", "GLib-GObject", "GLib-GIO", "libgsf"})
    g_log_set_handler(domain, every_level, drop_message, nullptr);
  g_log_set_writer_func(drop_structured, nullptr, nullptr);
  g_set_print_handler(drop_text);
  g_set_printerr_handler(drop_text);
  // G_DEBUG=fatal-warnings would turn a warning about a damaged file into
  // an abort; only g_error stays fatal, and libgsf does not raise it on
  // file data.
  g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_FATAL_MASK));
  gsf_init();
}

workbook_error corrupt(std::string detail) {
  return {workbook_error::kind::corrupt, std::move(detail)};
}

bool same_name(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return g_ascii_tolower(x) == g_ascii_tolower(y);
  });
}

// The index of the child named `wanted`, or -1. Directory names compare
// without regard to case in compound files.
int find_stream(GsfInfile* root, std::string_view wanted) {
  const int children = gsf_infile_num_children(root);
  for (int i = 0; i < children; ++i) {
    const char* name = gsf_infile_name_by_index(root, i);
    if (name != nullptr && same_name(name, wanted)) return i;
  }
  return -1;
}

std::expected<std::vector<std::uint8_t>, workbook_error> copy_stream(GsfInput* stream,
                                                                     std::size_t file_size) {
  const gsf_off_t declared = gsf_input_size(stream);
  if (declared < 0 || static_cast<std::uint64_t>(declared) > file_size)
    return std::unexpected(corrupt("the workbook stream declares " + std::to_string(declared) +
                                   " bytes, more than the file holds"));
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(declared));
  while (bytes.size() < static_cast<std::size_t>(declared)) {
    const std::size_t want =
        std::min(read_chunk, static_cast<std::size_t>(declared) - bytes.size());
    const guint8* data = gsf_input_read(stream, want, nullptr);
    if (data == nullptr)
      return std::unexpected(corrupt("the workbook stream ends after " +
                                     std::to_string(bytes.size()) + " of its " +
                                     std::to_string(declared) + " bytes"));
    bytes.insert(bytes.end(), data, data + want);
  }
  return bytes;
}

// libgsf makes a directory entry for each sibling of the root and, having
// no parent to hang them on, never frees them. A compound file's root has
// no siblings, so a file whose root claims some is refused before libgsf
// reads it. Every other check of the directory is libgsf's: a header or
// entry out of reach is left for it to refuse.
bool root_has_siblings(std::span<const std::uint8_t> file) {
  constexpr std::size_t sector_shift_at = 0x1E, directory_start_at = 0x30;
  constexpr std::size_t left_at = 0x44;  // then the right sibling's
  constexpr std::uint32_t no_entry = 0xFFFFFFFF;
  byte_reader header(file);
  if (!header.skip(sector_shift_at)) return false;
  const auto shift = header.u16();
  if (!shift || (*shift != 9 && *shift != 12) || !header.skip(directory_start_at - sector_shift_at - 2))
    return false;
  const auto start = header.u32();
  if (!start) return false;
  const std::uint64_t root_at = (std::uint64_t{*start} + 1) << *shift;
  if (root_at > file.size()) return false;
  byte_reader root(file.subspan(static_cast<std::size_t>(root_at)));
  if (!root.skip(left_at)) return false;
  const auto left = root.u32();
  const auto right = root.u32();
  return right && (*left != no_entry || *right != no_entry);
}

}  // namespace

std::expected<std::vector<std::uint8_t>, workbook_error> read_workbook_stream(
    std::span<const std::uint8_t> file) {
  static std::once_flag silenced;
  std::call_once(silenced, silence_glib);
  if (root_has_siblings(file))
    return std::unexpected(corrupt("the compound file's root entry has siblings, which a root never has"));

  gsf_input_ptr source(gsf_input_memory_new(file.data(), static_cast<gsf_off_t>(file.size()),
                                            FALSE));
  if (!source) return std::unexpected(corrupt("the compound file cannot be opened"));
  GError* raw_error = nullptr;
  gsf_infile_ptr root(gsf_infile_msole_new(source.get(), &raw_error));
  g_error_ptr error(raw_error);
  if (!root) {
    std::string why = error && error->message ? error->message : "no reason given";
    // libgsf's wording may be translated; the detail stays plain ASCII.
    std::ranges::replace_if(why, [](char c) { return c < 0x20 || c > 0x7E; }, '?');
    return std::unexpected(corrupt("the compound file is damaged: " + why));
  }
  int index = find_stream(root.get(), "Workbook");
  if (index < 0) index = find_stream(root.get(), "Book");
  if (index < 0)
    return std::unexpected(workbook_error{workbook_error::kind::not_a_workbook,
                                          "the compound file holds no workbook stream"});
  // libgsf refuses a stream whose sector chain does not fit its size.
  gsf_input_ptr stream(gsf_infile_child_by_index(root.get(), index));
  if (!stream) return std::unexpected(corrupt("the workbook stream's sectors do not match its size"));
  return copy_stream(stream.get(), file.size());
}
