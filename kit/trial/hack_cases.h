// The inputs nolpkit hack tries: cases made by named strategies, each aimed at a class
// of mistakes rather than at one solution, from (seed, strategy, round) alone, so that
// the same seed gives the same candidates on every machine and whatever the parallelism.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nolpkit {

struct HackPoint {
  std::int32_t x = 0, y = 0, z = 0;
};
inline bool operator==(const HackPoint& a, const HackPoint& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline bool operator<(const HackPoint& a, const HackPoint& b) {
  return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z;
}

// One case: 1 to 1000 pairwise distinct points, coordinates from -15000 to 15000.
using HackCase = std::vector<HackPoint>;

// One input: 1 to 100 cases.
struct HackInput {
  std::vector<HackCase> cases;
};

// The input in the format of the set (CR LF line ends): what validate accepts.
std::string HackInputText(const HackInput& input);

// The kit's own judge's answers, one per case.
std::vector<bool> HackAnswers(const HackInput& input);

// The answer file of the input: YES or NO per case, CR LF.
std::string HackAnswerText(const std::vector<bool>& answers);

// The points of all cases.
std::size_t HackPointCount(const HackInput& input);

// A strategy: its name as printed and what it aims at.
struct HackStrategy {
  const char* name;
  const char* aim;
};

// The strategies, in the order candidates take turns.
const std::vector<HackStrategy>& HackStrategies();

// Candidate number index of the search: strategy index % count, its round index / count.
// Small at first, growing with the round. Every case valid.
HackInput HackCandidate(std::uint64_t seed, std::uint64_t index, std::size_t* strategy);

}  // namespace nolpkit
