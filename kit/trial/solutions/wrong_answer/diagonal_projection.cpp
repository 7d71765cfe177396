// Wrong answer. Knows that the three axes are not enough, so asks whether the values of
// x, y, z and of x + y + z each pair up around their middle once sorted. Mistake: a set
// can be symmetric in its projection on any few directions and still not be symmetric.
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
    std::array<std::vector<long long>, 4> shadow;
    long long x, y, z;
    while (in >> x >> y >> z) {
      shadow[0].push_back(x);
      shadow[1].push_back(y);
      shadow[2].push_back(z);
      shadow[3].push_back(x + y + z);
    }
    bool symmetric = true;
    for (auto& s : shadow) {
      std::sort(s.begin(), s.end());
      const std::size_t n = s.size();
      for (std::size_t i = 0; i < n; ++i) {
        if (s[i] + s[n - 1 - i] != s[0] + s[n - 1]) symmetric = false;
      }
    }
    std::cout << (symmetric ? "YES" : "NO") << '\n';
  }
}
