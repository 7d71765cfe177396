// Wrong answer. Takes the centre as the centroid sum / n in integer division and looks
// for the mirror 2C - p of every point. Mistake: the division truncates, so a set
// symmetric about a centre with a half-integer coordinate (even n) is answered NO.
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

int main() {
  std::string line;
  std::getline(std::cin, line);
  int cases = std::stoi(line);
  for (int c = 0; c < cases; ++c) {
    std::getline(std::cin, line);
    std::istringstream in(line);
    std::vector<std::tuple<long long, long long, long long>> p;
    long long x, y, z, sx = 0, sy = 0, sz = 0;
    while (in >> x >> y >> z) {
      p.emplace_back(x, y, z);
      sx += x, sy += y, sz += z;
    }
    const long long n = static_cast<long long>(p.size());
    const long long cx = sx / n, cy = sy / n, cz = sz / n;
    std::set<std::tuple<long long, long long, long long>> present(p.begin(), p.end());
    bool symmetric = true;
    for (auto [px, py, pz] : p) {
      if (!present.count({2 * cx - px, 2 * cy - py, 2 * cz - pz})) symmetric = false;
    }
    std::cout << (symmetric ? "YES" : "NO") << '\n';
  }
}
