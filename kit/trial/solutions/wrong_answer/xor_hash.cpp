// Wrong answer. Takes the doubled centre from the lexicographically least and greatest
// points and keeps a 32-bit hash of each point in place of the point: each coordinate
// mixed well (the finaliser of MurmurHash3), the three combined by XOR. Mistake: XOR
// does not see the order of the coordinates, so a point and any permutation of it hash
// alike, and (a, -a, 0) and its mirror about the origin, (-a, a, 0), are one key.
#include <algorithm>
#include <array>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

static std::uint32_t Mix(std::uint32_t h) {
  h ^= h >> 16;
  h *= 0x85ebca6bu;
  h ^= h >> 13;
  h *= 0xc2b2ae35u;
  h ^= h >> 16;
  return h;
}

static std::uint32_t Hash(long long x, long long y, long long z) {
  return Mix(static_cast<std::uint32_t>(x)) ^ Mix(static_cast<std::uint32_t>(y)) ^
         Mix(static_cast<std::uint32_t>(z));
}

int main() {
  std::ios::sync_with_stdio(false);
  std::string line;
  std::getline(std::cin, line);
  int cases = std::stoi(line);
  for (int c = 0; c < cases; ++c) {
    std::getline(std::cin, line);
    std::istringstream in(line);
    std::vector<std::array<long long, 3>> p;
    long long x, y, z;
    while (in >> x >> y >> z) p.push_back({x, y, z});
    const auto [lo, hi] = std::minmax_element(p.begin(), p.end());
    std::array<long long, 3> d;
    for (int k = 0; k < 3; ++k) d[k] = (*lo)[k] + (*hi)[k];
    std::unordered_set<std::uint32_t> seen;
    for (const auto& q : p) seen.insert(Hash(q[0], q[1], q[2]));
    bool symmetric = true;
    for (const auto& q : p) {
      if (!seen.count(Hash(d[0] - q[0], d[1] - q[1], d[2] - q[2]))) symmetric = false;
    }
    std::cout << (symmetric ? "YES" : "NO") << '\n';
  }
}
