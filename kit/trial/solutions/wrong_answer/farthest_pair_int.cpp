// Wrong answer. In a symmetric set the farthest pair of points is a point and its
// mirror, so this takes the farthest pair's midpoint as the centre and looks for the
// mirror of every point. Mistake: the squared distances are held in int, and between
// -15000 and 15000 on all three axes they reach 2.7 * 10^9, past 2^31: the farthest
// pair wraps negative and loses to a nearer one.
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
    std::vector<std::array<int, 3>> p;
    int x, y, z;
    while (in >> x >> y >> z) p.push_back({x, y, z});
    std::size_t a = 0, b = 0;
    unsigned best = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
      for (std::size_t j = i + 1; j < p.size(); ++j) {
        unsigned d = 0;  // int arithmetic as written, kept unsigned so the wrap is defined
        for (int k = 0; k < 3; ++k) {
          const unsigned t = static_cast<unsigned>(p[i][k] - p[j][k]);
          d += t * t;
        }
        if (static_cast<int>(d) > static_cast<int>(best)) best = d, a = i, b = j;
      }
    }
    std::vector<std::array<int, 3>> sorted = p;
    std::sort(sorted.begin(), sorted.end());
    bool symmetric = true;
    for (const auto& q : p) {
      std::array<int, 3> m;
      for (int k = 0; k < 3; ++k) m[k] = p[a][k] + p[b][k] - q[k];
      if (!std::binary_search(sorted.begin(), sorted.end(), m)) symmetric = false;
    }
    std::cout << (symmetric ? "YES" : "NO") << '\n';
  }
}
