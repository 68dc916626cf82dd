// A map from 128-bit identities (hashes of what they stand for) to small
// values, held in one array with linear probing. For the hundreds of
// thousands of records of a big export, a node-based map spent more time
// allocating nodes and chasing them through memory than every check of a
// record took.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Two 64-bit hashes of one thing, which together tell things apart with
// odds of about 1 in 10^29 of mistaking two for one.
struct identity {
  std::uint64_t low = 0, high = 0;
  bool operator==(const identity&) const = default;
};

template <typename Value>
class identity_map {
 public:
  // The value kept for `key`, and whether it was just added (as Value{}).
  std::pair<Value*, bool> try_emplace(const identity& key) {
    if (2 * (used_ + 1) > slots_.size()) grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = first_slot(key);; at = (at + 1) & mask) {
      slot& here = slots_[at];
      if (!here.used) {
        here = {key, Value{}, true};
        ++used_;
        return {&here.value, true};
      }
      if (here.key == key) return {&here.value, false};
    }
  }

  std::size_t size() const { return used_; }

  // Starts loading the slot where `key` would be looked for. A big
  // table lies far outside the caches, and each lookup would otherwise
  // wait for memory; work done between this and try_emplace hides it.
  void prefetch(const identity& key) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[first_slot(key)]);
  }

 private:
  struct slot {
    identity key;
    Value value{};
    bool used = false;
  };

  // The top bits of a multiplicative mix of both halves: the low bits of
  // a hash made by multiplying are its weakest.
  std::size_t first_slot(const identity& key) const {
    return static_cast<std::size_t>(((key.low ^ key.high) * 0x9E3779B97F4A7C15ull) >> shift_);
  }

  // Doubles the table, keeping it at most half full so that probes stay short.
  void grow() {
    std::vector<slot> old = std::exchange(slots_, std::vector<slot>(slots_.empty() ? 64 : 2 * slots_.size()));
    shift_ = slots_.size() == 64 ? 58 : shift_ - 1;
    used_ = 0;
    for (const slot& s : old)
      if (s.used) *try_emplace(s.key).first = s.value;
  }

  std::vector<slot> slots_;
  std::size_t used_ = 0;
  int shift_ = 64;  // 64 less the bits of a slot index
};
