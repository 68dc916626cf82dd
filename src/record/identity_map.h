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
    if ((used_ + 1) * 100 > slots_.size() * max_load_percent) grow();
    const slot wanted = slot_of(key);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = first_slot(wanted);; at = (at + 1) & mask) {
      slot& here = slots_[at];
      if (here.empty()) {
        here = wanted;
        ++used_;
        return {&here.value, true};
      }
      if (here.same_key(wanted)) return {&here.value, false};
    }
  }

  std::size_t size() const { return used_; }

  // Starts loading the slot where `key` would be looked for. A big table
  // lies far outside the caches, and each lookup would otherwise wait for
  // memory; work done between this and try_emplace hides it.
  void prefetch(const identity& key) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[first_slot(slot_of(key))]);
  }

 private:
  // Kept in 32-bit pieces, so that a slot is 4-byte aligned and takes no
  // padding. A key of all zero bits marks an empty slot; the one identity
  // that would be all zero is stored with one bit set, which merges it with
  // one other identity: odds far below those of any two records sharing one.
  struct slot {
    std::uint32_t key[4] = {0, 0, 0, 0};
    Value value{};
    bool empty() const { return (key[0] | key[1] | key[2] | key[3]) == 0; }
    bool same_key(const slot& other) const {
      return key[0] == other.key[0] && key[1] == other.key[1] && key[2] == other.key[2] && key[3] == other.key[3];
    }
  };

  static slot slot_of(const identity& id) {
    slot s;
    s.key[0] = static_cast<std::uint32_t>(id.low);
    s.key[1] = static_cast<std::uint32_t>(id.low >> 32);
    s.key[2] = static_cast<std::uint32_t>(id.high);
    s.key[3] = static_cast<std::uint32_t>(id.high >> 32);
    if (s.empty()) s.key[0] = 1;
    return s;
  }

  // The top bits of a multiplicative mix of the key: the low bits of a
  // hash made by multiplying are its weakest.
  std::size_t first_slot(const slot& s) const {
    const std::uint64_t low = s.key[0] | (std::uint64_t{s.key[1]} << 32);
    const std::uint64_t high = s.key[2] | (std::uint64_t{s.key[3]} << 32);
    return static_cast<std::size_t>(((low ^ high) * 0x9E3779B97F4A7C15ull) >> shift_);
  }

  // Doubles the table. Up to four fifths full, probes stay a few slots
  // long, and a table sized for 100,000 entries holds them in 131,072.
  void grow() {
    std::vector<slot> old = std::exchange(slots_, std::vector<slot>(slots_.empty() ? 64 : 2 * slots_.size()));
    shift_ = slots_.size() == 64 ? 58 : shift_ - 1;
    const std::size_t mask = slots_.size() - 1;
    for (const slot& s : old) {
      if (s.empty()) continue;
      std::size_t at = first_slot(s);
      while (!slots_[at].empty()) at = (at + 1) & mask;
      slots_[at] = s;
    }
  }

  static constexpr std::size_t max_load_percent = 80;

  std::vector<slot> slots_;
  std::size_t used_ = 0;
  int shift_ = 64;  // 64 less the bits of a slot index
};
