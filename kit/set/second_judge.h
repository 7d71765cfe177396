// The kit's second judge. It shares nothing with the program's own judge and takes
// another road: the centre of a symmetric set is its mean S / n, so the set is
// symmetric exactly when the multiset of the points n*p equals the multiset of their
// mirrors 2S - n*p.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace nolpkit {

// True when the n points (x, y, z in turn, pairwise distinct) form a centrally
// symmetric set.
bool IsSymmetric(const std::int32_t* coords, std::uint32_t n);

// The fault of case index (from 1) of the answer file answer where the second judge
// says judged and the file given, in the form of every fault of the kit:
// "ANSWER:LINE:1: the second judge says YES, the file says NO".
std::string DisagreementFault(const std::string& answer, std::size_t index, bool judged,
                              bool given);

}  // namespace nolpkit
