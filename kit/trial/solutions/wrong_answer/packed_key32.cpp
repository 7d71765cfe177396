// Wrong answer. Takes the doubled centre from the lexicographically least and greatest
// points and looks the mirrors up in a hash set of points packed into one 32-bit key,
// (x * 30001 + y) * 30001 + z. Mistake: the key wraps around 2^32, so a missing mirror
// whose key collides with that of a point present is taken as found.
#include <algorithm>
#include <array>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

static std::uint32_t Key(long long x, long long y, long long z) {
  return (static_cast<std::uint32_t>(x) * 30001u + static_cast<std::uint32_t>(y)) * 30001u +
         static_cast<std::uint32_t>(z);
}

int main() {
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
    std::unordered_set<std::uint32_t> keys;
    for (const auto& q : p) keys.insert(Key(q[0], q[1], q[2]));
    bool symmetric = true;
    for (const auto& q : p) {
      if (!keys.count(Key(d[0] - q[0], d[1] - q[1], d[2] - q[2]))) symmetric = false;
    }
    std::cout << (symmetric ? "YES" : "NO") << '\n';
  }
}
