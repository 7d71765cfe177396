// Wrong answer. Reads each line with fgets into a buffer of 21000 bytes, room enough
// (it reckons) for 3000 numbers of at most six characters, their blanks and the line
// end, then looks for every point's mirror about the lexicographic extremes. Mistake:
// the longest line is 20999 characters and CR LF, 21001 bytes; fgets takes 20999 of
// them, and the CR LF left over is read as the next case.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

static char line[21000];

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
