// Wrong answer. Sorts the x, the y and the z coordinates each on its own and asks
// whether each sorted list pairs up around its middle. Mistake: symmetric projections
// on every axis do not make a symmetric set (the coordinates of different points mix).
#include <algorithm>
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
    std::vector<long long> axis[3];
    long long v;
    for (int i = 0; in >> v; ++i) axis[i % 3].push_back(v);
    bool symmetric = true;
    for (auto& a : axis) {
      std::sort(a.begin(), a.end());
      const std::size_t n = a.size();
      for (std::size_t i = 0; i < n; ++i) {
        if (a[i] + a[n - 1 - i] != a[0] + a[n - 1]) symmetric = false;
      }
    }
    std::cout << (symmetric ? "YES" : "NO") << '\n';
  }
}
