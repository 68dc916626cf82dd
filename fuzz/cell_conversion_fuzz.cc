// Turns arbitrary bytes into a cell of each kind and runs the record
// conversion on it: the text a form field carries (cell_text), the line
// chosen from a line cell (line_for_cell) and the cell as shown in a
// warning (cell_display). The first byte picks the kind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "record/cell_text.h"
#include "record/line_cell.h"

namespace {

void require(bool holds) {
  if (!holds) std::abort();
}

cell_value cell_from(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return {};
  const std::uint8_t kind = data[0] % 5;
  ++data;
  --size;
  switch (kind) {
    case 1: return std::string(reinterpret_cast<const char*>(data), size);
    case 2: {
      std::uint8_t bits[8] = {};
      std::memcpy(bits, data, size < sizeof bits ? size : sizeof bits);
      double number;
      std::memcpy(&number, bits, sizeof number);
      return number;
    }
    case 3: return size > 0 && (data[0] & 1) != 0;
    case 4: return cell_error{size > 0 ? data[0] : std::uint8_t{0}};
    default: return {};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const cell_value cell = cell_from(data, size);
  const std::string text = cell_text(cell);
  const line_choice line = line_for_cell(cell);
  const std::string shown = cell_display(cell);
  require(!line.name.empty());
  require(!line.unreadable || line.fell_back);
  if (std::holds_alternative<cell_error>(cell)) require(line.unreadable);
  if (const auto* number = std::get_if<double>(&cell)) {
    require(text == number_text(*number) && !text.empty());
    require(text.size() < 32);
  }
  if (is_empty(cell)) require(text.empty() && !line.unreadable);
  return 0;
}
