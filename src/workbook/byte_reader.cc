// The part of the bounds-checked cursor of byte_reader.h that is not
// defined in the header.
#include "workbook/byte_reader.h"

#include <bit>

std::optional<double> byte_reader::f64() {
  auto value = little_endian(8);
  if (!value) return std::nullopt;
  return std::bit_cast<double>(*value);
}
