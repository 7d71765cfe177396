// Wrong answer. Reads each line with fgets into a buffer of 20000 bytes, room enough
// (it reckons) for 1000 points of three numbers of five characters and their blanks,
// then looks for every point's mirror about the lexicographic extremes. Mistake: a
// number has up to six characters (a minus and five digits), so a line can be 20999
// characters; fgets stops at 19999, and the rest of the line is read as the next case.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

static char line[20000];

int main() {
  if (!std::fgets(line, sizeof line, stdin)) return 0;
  const int cases = std::atoi(line);
  for (int c = 0; c < cases; ++c) {
    if (!std::fgets(line, sizeof line, stdin)) line[0] = 0;
    std::vector<std::array<long, 3>> p;
    char* at = line;
    for (;;) {
      std::array<long, 3> q;
      char* end = nullptr;
      int k = 0;
      for (; k < 3; ++k, at = end) {
        q[k] = std::strtol(at, &end, 10);
        if (end == at) break;
      }
      if (k < 3) break;
      p.push_back(q);
    }
    bool symmetric = !p.empty();
    if (symmetric) {
      const auto [lo, hi] = std::minmax_element(p.begin(), p.end());
      std::array<long, 3> d;
      for (int k = 0; k < 3; ++k) d[k] = (*lo)[k] + (*hi)[k];
      std::set<std::array<long, 3>> present(p.begin(), p.end());
      for (const auto& q : p) {
        if (!present.count({d[0] - q[0], d[1] - q[1], d[2] - q[2]})) symmetric = false;
      }
    }
    std::printf("%s\n", symmetric ? "YES" : "NO");
  }
}
