// Wrong answer. Takes the second half of the line to be the mirror of the first half:
// the i-th point and the (i + n/2)-th must add up to the same vector, and for odd n the
// last point must be the centre. Mistake: the points may come in any order.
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
    const std::size_t n = p.size(), h = n / 2;
    std::array<long long, 3> d = p[0];
    if (h > 0) {
      for (int k = 0; k < 3; ++k) d[k] = p[0][k] + p[h][k];
    } else {
      for (int k = 0; k < 3; ++k) d[k] = 2 * p[0][k];
    }
    bool symmetric = true;
    for (std::size_t i = 0; i < h; ++i) {
      for (int k = 0; k < 3; ++k) {
        if (p[i][k] + p[i + h][k] != d[k]) symmetric = false;
      }
    }
    if (n % 2 == 1) {
      for (int k = 0; k < 3; ++k) {
        if (2 * p[n - 1][k] != d[k]) symmetric = false;
      }
    }
    std::cout << (symmetric ? "YES" : "NO") << '\n';
  }
}
