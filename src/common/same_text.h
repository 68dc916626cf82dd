// Equality of two short texts (field names, record types, line names)
// without a call into memcmp for each pair: the sizes first, then the
// bytes in at most two overlapping loads. In the loops over a form's
// fields, memcmp's call was most of each comparison's cost.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

inline bool same_text(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  if (n >= 8 && n <= 16) {
    std::uint64_t a_head, a_tail, b_head, b_tail;
    std::memcpy(&a_head, a.data(), 8);
    std::memcpy(&b_head, b.data(), 8);
    std::memcpy(&a_tail, a.data() + n - 8, 8);
    std::memcpy(&b_tail, b.data() + n - 8, 8);
    return a_head == b_head && a_tail == b_tail;
  }
  if (n >= 4 && n < 8) {
    std::uint32_t a_head, a_tail, b_head, b_tail;
    std::memcpy(&a_head, a.data(), 4);
    std::memcpy(&b_head, b.data(), 4);
    std::memcpy(&a_tail, a.data() + n - 4, 4);
    std::memcpy(&b_tail, b.data() + n - 4, 4);
    return a_head == b_head && a_tail == b_tail;
  }
  if (n < 4) {
    for (std::size_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  return std::memcmp(a.data(), b.data(), n) == 0;
}
