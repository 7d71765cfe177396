// Wrong answer. Orders the points lexicographically and checks that the i-th smallest
// and the i-th largest add up to the same vector for every i below n / 2. Mistake: for
// odd n the middle point is never compared, and it must be the centre itself.
#include <algorithm>
#include <array>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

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
    std::sort(p.begin(), p.end());
    const std::size_t n = p.size();
    bool symmetric = true;
    for (std::size_t i = 0; i < n / 2; ++i) {
      for (int k = 0; k < 3; ++k) {
        if (p[i][k] + p[n - 1 - i][k] != p[0][k] + p[n - 1][k]) symmetric = false;
      }
    }
    std::cout << (symmetric ? "YES" : "NO") << '\n';
  }
}
