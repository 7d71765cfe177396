// Wrong answer. Orders the points by x alone and pairs the first with the last, the
// second with the second to last, and so on. Mistake: points of equal x stay in any
// order, so a symmetric set whose ties do not come out mirrored is answered NO.
#include <algorithm>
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
    std::vector<std::array<long long, 3>> p;
    long long x, y, z;
    while (in >> x >> y >> z) p.push_back({x, y, z});
    std::sort(p.begin(), p.end(), [](const auto& a, const auto& b) { return a[0] < b[0]; });
    const std::size_t n = p.size();
    bool symmetric = true;
    for (std::size_t i = 0; i < n; ++i) {
      for (int k = 0; k < 3; ++k) {
        if (p[i][k] + p[n - 1 - i][k] != p[0][k] + p[n - 1][k]) symmetric = false;
      }
    }
    std::cout << (symmetric ? "YES" : "NO") << '\n';
  }
}
