// Opens arbitrary bytes as an OLE2 compound file with the tool's own
// reader (ole_container.h) and reads every stream of its root storage,
// as the .xls reader reads its workbook stream and the encrypted-package
// reader its two streams. Beyond not crashing: a stream that reads has
// exactly the size its entry declares, a name finds an entry of that
// name, and every error's detail is plain ASCII.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "workbook/xls/ole_container.h"
#include "workbook_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto file = compound_file::open(std::span(data, size));
  if (!file) {
    check_error(file.error());
    return 0;
  }
  for (const compound_entry& entry : file->root_entries()) {
    if (file->find(entry.name) == nullptr) std::abort();
    const auto stream = file->read_stream(entry, "the stream");
    if (!stream) {
      check_error(stream.error());
      continue;
    }
    if (!entry.is_stream || stream->size() != entry.size) std::abort();
  }
  if (const auto stream = read_workbook_stream(std::span(data, size)); !stream) check_error(stream.error());
  return 0;
}
