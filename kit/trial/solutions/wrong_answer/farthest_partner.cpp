// Wrong answer. Takes the partner of the first point to be the point farthest from it,
// their midpoint as the centre, and looks for the mirror of every point. Mistake: in a
// symmetric set the farthest point from a point near the centre is not its mirror.
#include <array>
#include <iostream>
#include <set>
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
    std::size_t far = 0;
    long long best = -1;
    for (std::size_t i = 0; i < p.size(); ++i) {
      long long d = 0;
      for (int k = 0; k < 3; ++k) d += (p[i][k] - p[0][k]) * (p[i][k] - p[0][k]);
      if (d > best) best = d, far = i;
    }
    std::set<std::array<long long, 3>> present(p.begin(), p.end());
    bool symmetric = true;
    for (const auto& q : p) {
      std::array<long long, 3> m;
      for (int k = 0; k < 3; ++k) m[k] = p[0][k] + p[far][k] - q[k];
      if (!present.count(m)) symmetric = false;
    }
    std::cout << (symmetric ? "YES" : "NO") << '\n';
  }
}
