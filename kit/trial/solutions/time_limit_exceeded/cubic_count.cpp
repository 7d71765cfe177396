// Too slow, but right. Tries each point as the partner of the first one: their sum is
// a candidate doubled centre, and a linear search counts the points whose mirror
// about it is present. n candidates, n points, n comparisons each: O(n^3) a case,
// about 10^9 steps for n = 1000.
#include <array>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

int main() {
  std::string line;
  std::getline(std::cin, line);
  int cases = std::stoi(line);
  for (int c = 0; c < cases; ++c) {
    std::getline(std::cin, line);
    std::istringstream in(line);
    std::vector<std::array<int, 3>> p;
    int x, y, z;
    while (in >> x >> y >> z) p.push_back({x, y, z});
    const std::size_t n = p.size();
    bool symmetric = false;
    for (std::size_t j = 0; j < n; ++j) {
      const int dx = p[0][0] + p[j][0], dy = p[0][1] + p[j][1], dz = p[0][2] + p[j][2];
      std::size_t found = 0;
      for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t k = 0; k < n; ++k) {
          found += p[k][0] == dx - p[i][0] && p[k][1] == dy - p[i][1] && p[k][2] == dz - p[i][2];
        }
      }
      if (found == n) symmetric = true;
    }
    std::cout << (symmetric ? "YES" : "NO") << '\n';
  }
}
