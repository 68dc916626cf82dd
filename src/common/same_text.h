// Equality of two short texts (field names, record types, line names)
// without a call into memcmp for each pair: the sizes first, then the
// bytes in at most two overlapping loads. In the loops over a form's
// fields, memcmp's call was most of each comparison's cost.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

// Equal first and last sizeof(Word) bytes, for texts of the same size n
// with sizeof(Word) <= n <= 2 * sizeof(Word): the two loads cover them.
template <typename Word>
bool same_ends(const char* a, const char* b, std::size_t n) {
  Word a_head, a_tail, b_head, b_tail;
  std::memcpy(&a_head, a, sizeof(Word));
  std::memcpy(&b_head, b, sizeof(Word));
  std::memcpy(&a_tail, a + n - sizeof(Word), sizeof(Word));
  std::memcpy(&b_tail, b + n - sizeof(Word), sizeof(Word));
  return a_head == b_head && a_tail == b_tail;
}

inline bool same_text(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  if (n >= 8 && n <= 16) return same_ends<std::uint64_t>(a.data(), b.data(), n);
  if (n >= 4 && n < 8) return same_ends<std::uint32_t>(a.data(), b.data(), n);
  if (n < 4) {
    for (std::size_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  return std::memcmp(a.data(), b.data(), n) == 0;
}
