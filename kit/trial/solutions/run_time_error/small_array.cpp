// Crashes. Right in method (lexicographic order, first with last), but keeps the
// points in a std::array of 500, as if n were at most 500, filled through at(): a case
// with more points throws std::out_of_range, which nothing catches (SIGABRT).
#include <algorithm>
#include <array>
#include <iostream>
#include <sstream>
#include <string>

int main() {
  std::string line;
  std::getline(std::cin, line);
  int cases = std::stoi(line);
  static std::array<std::array<long long, 3>, 500> p;
  for (int c = 0; c < cases; ++c) {
    std::getline(std::cin, line);
    std::istringstream in(line);
    std::size_t n = 0;
    long long x, y, z;
    while (in >> x >> y >> z) p.at(n++) = {x, y, z};
    std::sort(p.begin(), p.begin() + n);
    bool symmetric = true;
    for (std::size_t i = 0; i < n; ++i) {
      for (int k = 0; k < 3; ++k) {
        if (p[i][k] + p[n - 1 - i][k] != p[0][k] + p[n - 1][k]) symmetric = false;
      }
    }
    std::cout << (symmetric ? "YES" : "NO") << '\n';
  }
}
