// Wrong answer. Takes the doubled centre from the lexicographically least and greatest
// points and looks the mirrors up in a hash set of keys (x * 10007 + y) * 10007 + z
// (64-bit, no overflow). Mistake: the prime 10007 is too small a radix for coordinates
// from -15000 to 15000, so distinct points share a key (a point and the point moved by
// (0, 1, -10007)) and a missing mirror can be taken as found.
#include <algorithm>
#include <array>
#include <iostream>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

static long long Key(long long x, long long y, long long z) {
  return (x * 10007 + y) * 10007 + z;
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
    std::unordered_set<long long> keys;
    for (const auto& q : p) keys.insert(Key(q[0], q[1], q[2]));
    bool symmetric = true;
    for (const auto& q : p) {
      if (!keys.count(Key(d[0] - q[0], d[1] - q[1], d[2] - q[2]))) symmetric = false;
    }
    std::cout << (symmetric ? "YES" : "NO") << '\n';
  }
}
