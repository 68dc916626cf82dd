// An allocator for the few big buffers of a run: the file, its workbook
// stream, the string pools and the record tables. Blocks of 2 MiB or more
// come straight from mmap, in whole 2 MiB units (the kernel lines up only
// such mappings with huge pages), and are marked for transparent huge
// pages, so that filling them costs one fault per 2 MiB rather than one
// per 4 KiB; for a workbook of 100,000 rows those faults were a fifth of
// the reading time. Smaller blocks come from the usual heap.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

template <typename T>
struct large_allocator {
  using value_type = T;

  static constexpr std::size_t huge_page = std::size_t{2} << 20;

  large_allocator() = default;
  template <typename U>
  large_allocator(const large_allocator<U>&) noexcept {}

  T* allocate(std::size_t count) {
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    const std::size_t bytes = count * sizeof(T);
    if (bytes < huge_page) return std::allocator<T>().allocate(count);
    if (bytes > std::numeric_limits<std::size_t>::max() - huge_page) throw std::bad_alloc();
    const std::size_t mapped = mapped_size(bytes);
    void* block = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    ::madvise(block, mapped, MADV_HUGEPAGE);  // only a hint: where huge pages are off, nothing changes
    return static_cast<T*>(block);
  }

  void deallocate(T* block, std::size_t count) noexcept {
    const std::size_t bytes = count * sizeof(T);
    if (bytes < huge_page) std::allocator<T>().deallocate(block, count);
    else ::munmap(block, mapped_size(bytes));
  }

  static std::size_t mapped_size(std::size_t bytes) { return (bytes + huge_page - 1) / huge_page * huge_page; }

  template <typename U>
  bool operator==(const large_allocator<U>&) const noexcept {
    return true;
  }
};

template <typename T>
using large_vector = std::vector<T, large_allocator<T>>;
using large_string = std::basic_string<char, std::char_traits<char>, large_allocator<char>>;
