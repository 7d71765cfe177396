// The kit's second judge. It shares nothing with the program's own judge and takes
// another road: the centre of a symmetric set is its mean S / n, so the set is
// symmetric exactly when the multiset of the points n*p equals the multiset of their
// mirrors 2S - n*p.
#pragma once

#include <cstdint>

namespace nolpkit {

// True when the n points (x, y, z in turn, pairwise distinct) form a centrally
// symmetric set.
bool IsSymmetric(const std::int32_t* coords, std::uint32_t n);

}  // namespace nolpkit
