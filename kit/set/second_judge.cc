// Both multisets are kept as whole numbers (no division) and compared through a hash
// table of counts, without sorting.
#include "set/second_judge.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace nolpkit {
namespace {

// The counts of one case: n*p adds one, a mirror 2S - n*p takes one away. The table
// has at least four slots for each of the case's n keys, so it stays under a quarter
// full whatever n is (4096 slots serve every case the format allows); the stamp tells
// the slots of the current case from those of earlier ones, so nothing is cleared
// between cases.
class Counts {
 public:
  // Begins a case of n points.
  void Start(std::uint32_t n) {
    int bits = MinBits;
    while (bits < 62 && (std::uint64_t{1} << bits) < std::uint64_t{4} * n) ++bits;
    if (bits > bits_) {
      bits_ = bits;
      slots_.assign(std::size_t{1} << bits_, Slot{});
      stamp_ = 0;
    }
    ++stamp_;
  }

  void Add(const std::array<std::int64_t, 3>& key) { ++Find(key).count; }

  // Takes one away; false when the key's count is already zero, that is, when the
  // mirrors hold it more often than the points.
  bool Take(const std::array<std::int64_t, 3>& key) {
    Slot& slot = Find(key);
    if (slot.count == 0) return false;
    --slot.count;
    return true;
  }

 private:
  static constexpr int MinBits = 12;
  struct Slot {
    std::array<std::int64_t, 3> key{};
    std::uint32_t stamp = 0;
    std::int32_t count = 0;
  };

  Slot& Find(const std::array<std::int64_t, 3>& key) {
    std::uint64_t h = static_cast<std::uint64_t>(key[0]) * 0x9E3779B97F4A7C15ull;
    h = (h ^ static_cast<std::uint64_t>(key[1])) * 0xC2B2AE3D27D4EB4Full;
    h = (h ^ static_cast<std::uint64_t>(key[2])) * 0x165667B19E3779F9ull;
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = static_cast<std::size_t>(h >> (64 - bits_));
    for (;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.stamp != stamp_) {
        slot = Slot{key, stamp_, 0};
        return slot;
      }
      if (slot.key[0] == key[0] && slot.key[1] == key[1] && slot.key[2] == key[2]) return slot;
    }
  }

  int bits_ = MinBits;
  std::uint32_t stamp_ = 0;
  std::vector<Slot> slots_ = std::vector<Slot>(std::size_t{1} << MinBits);
};

}  // namespace

bool IsSymmetric(const std::int32_t* coords, std::uint32_t n) {
  thread_local Counts counts;
  std::array<std::int64_t, 3> sum{};
  for (std::uint32_t i = 0; i < n; ++i) {
    for (int c = 0; c < 3; ++c) sum[c] += coords[3 * i + c];
  }
  const auto scale = static_cast<std::int64_t>(n);
  counts.Start(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::int32_t* p = coords + 3 * i;
    counts.Add({scale * p[0], scale * p[1], scale * p[2]});
  }
  // Both multisets have n members, so when every mirror finds a count to take, all
  // counts end at zero and the two are equal.
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::int32_t* p = coords + 3 * i;
    if (!counts.Take(
            {2 * sum[0] - scale * p[0], 2 * sum[1] - scale * p[1], 2 * sum[2] - scale * p[2]})) {
      return false;
    }
  }
  return true;
}

std::string DisagreementFault(const std::string& answer, std::size_t index, bool judged,
                              bool given) {
  return answer + ":" + std::to_string(index) + ":1: the second judge says " +
         (judged ? "YES" : "NO") + ", the file says " + (given ? "YES" : "NO");
}

}  // namespace nolpkit
