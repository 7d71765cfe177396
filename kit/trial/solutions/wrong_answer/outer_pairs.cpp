// Wrong answer. Orders the points lexicographically and compares the sums of the two
// outermost pairs only (first + last against second + second to last). Mistake: the
// pairs further in are never looked at.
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
    std::sort(p.begin(), p.end());
    const std::size_t n = p.size();
    bool symmetric = true;
    for (std::size_t i = 0; i < 2 && i < n; ++i) {
      for (int k = 0; k < 3; ++k) {
        if (p[i][k] + p[n - 1 - i][k] != p[0][k] + p[n - 1][k]) symmetric = false;
      }
    }
    std::cout << (symmetric ? "YES" : "NO") << '\n';
  }
}
