// Placeholder accepted submission of the package tests: each case's points sorted, the set
// is centrally symmetric exactly when the k-th smallest and the k-th largest point have
// the same sum for every k.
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
  const int cases = std::stoi(line);
  for (int c = 0; c < cases && std::getline(std::cin, line); ++c) {
    std::istringstream in(line);
    std::vector<std::array<long, 3>> points;
    std::array<long, 3> p;
    while (in >> p[0] >> p[1] >> p[2]) points.push_back(p);
    std::sort(points.begin(), points.end());
    const std::size_t m = points.size();
    bool symmetric = true;
    for (std::size_t i = 0; i < m; ++i)
      for (int d = 0; d < 3; ++d)
        symmetric =
            symmetric && points[i][d] + points[m - 1 - i][d] == points[0][d] + points[m - 1][d];
    std::cout << (symmetric ? "YES" : "NO") << '\n';
  }
}
