// The supplementary tests. Each case is built from a centrally symmetric set (drawn
// about a doubled centre d = 2C, so that odd coordinates of d give a centre off the
// lattice), then changed as the test needs: a near miss, or a change that keeps what a
// shortcut looks at (the projections, the centroid, the distances, x and y, the
// rounded or the packed mirrors) while it breaks the symmetry. Every answer is the
// kit's judge's.
#include "set/extra_tests.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "base/safe_write.h"
#include "set/second_judge.h"
#include "set/set_files.h"

namespace nolpkit {
namespace {

using Point = std::array<std::int32_t, 3>;
using Case = std::vector<Point>;

constexpr std::int32_t Limit = 15000;
constexpr std::uint32_t MaxPoints = 1000;
constexpr std::uint64_t Seed = 20200419;

// The tests' own source of draws (splitmix64): integers only, the same on every host.
struct Draws {
  std::uint64_t state = Seed;

  std::uint64_t Next() {
    std::uint64_t z = state += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // From 0 to bound - 1.
  std::uint32_t Below(std::uint32_t bound) { return static_cast<std::uint32_t>(Next() % bound); }
  // From lo to hi.
  std::int32_t Between(std::int32_t lo, std::int32_t hi) {
    return lo + static_cast<std::int32_t>(Below(static_cast<std::uint32_t>(hi - lo + 1)));
  }
};

Point Add(const Point& a, const Point& b) {
  return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
Point Sub(const Point& a, const Point& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

bool InRange(const Point& p) {
  return std::all_of(p.begin(), p.end(), [](std::int32_t c) { return c >= -Limit && c <= Limit; });
}

// A case the validator takes: 1 to 1000 points in range, pairwise distinct.
bool Valid(const Case& c) {
  if (c.empty() || c.size() > MaxPoints) return false;
  if (!std::all_of(c.begin(), c.end(), InRange)) return false;
  return std::set<Point>(c.begin(), c.end()).size() == c.size();
}

bool Symmetric(const Case& c) {
  std::vector<std::int32_t> coords;
  for (const Point& p : c) coords.insert(coords.end(), p.begin(), p.end());
  return IsSymmetric(coords.data(), static_cast<std::uint32_t>(c.size()));
}

void Shuffle(Draws& draws, Case* c) {
  for (std::size_t i = c->size(); i > 1; --i) std::swap((*c)[i - 1], (*c)[draws.Below(i)]);
}

// The box of a symmetric case: each coordinate from lo to d - lo.
struct Box {
  Point d;   // the doubled centre
  Point lo;  // the least coordinates
};

// A box of the given half widths around a centre drawn so that the box lies in range;
// on the axes of halfAxes the doubled centre is odd (a centre off the lattice).
Box DrawBox(Draws& draws, Point half, int halfAxes) {
  Box box;
  for (int k = 0; k < 3; ++k) {
    std::int32_t d = 2 * draws.Between(-Limit + half[k] + 1, Limit - half[k] - 1);
    if (halfAxes & (1 << k)) d += draws.Below(2) == 0 ? 1 : -1;
    box.d[k] = d;
    box.lo[k] = d / 2 - half[k];
    if (d < 0 && d % 2 != 0) --box.lo[k];
  }
  return box;
}

Point DrawIn(Draws& draws, const Box& box) {
  Point p;
  for (int k = 0; k < 3; ++k) p[k] = draws.Between(box.lo[k], box.d[k] - box.lo[k]);
  return p;
}

// n points symmetric about box.d / 2, starting with the points of first and their
// mirrors; an odd n needs a centre on the lattice (d even), which is then a point.
Case DrawSymmetric(Draws& draws, std::uint32_t n, const Box& box, const Case& first = {}) {
  std::set<Point> used;
  Case c;
  auto take = [&](const Point& p) {
    const Point q = Sub(box.d, p);
    if (p == q || used.count(p) || used.count(q)) return;
    used.insert(p);
    used.insert(q);
    c.push_back(p);
    c.push_back(q);
  };
  if (n % 2 == 1) {
    const Point centre = {box.d[0] / 2, box.d[1] / 2, box.d[2] / 2};
    used.insert(centre);
    c.push_back(centre);
  }
  for (const Point& p : first) take(p);
  while (c.size() < n) take(DrawIn(draws, box));
  Shuffle(draws, &c);
  return c;
}

// A symmetric case of n points in a box of random size and place; halfAxes as for
// DrawBox (ignored for odd n).
Case DrawAny(Draws& draws, std::uint32_t n, int halfAxes) {
  const std::int32_t r = draws.Between(n < 50 ? 3 : 60, 9000);
  const std::int32_t ry = draws.Between(3, 9000);
  const std::int32_t rz = draws.Between(3, 9000);
  const Box box = DrawBox(draws, {r, ry, rz}, n % 2 == 1 ? 0 : halfAxes);
  return DrawSymmetric(draws, n, box);
}

std::uint32_t DrawSize(Draws& draws, std::uint32_t lo, std::uint32_t hi) {
  return lo + draws.Below(hi - lo + 1);
}

// The doubled centre of a symmetric case: twice the centroid, 2 * sum / n.
Point Doubled(const Case& c) {
  Point s{};
  for (const Point& p : c) s = Add(s, p);
  const auto n = static_cast<std::int32_t>(c.size());
  return {2 * s[0] / n, 2 * s[1] / n, 2 * s[2] / n};
}

// The case's bounding box.
Box BoundingBox(const Case& c) {
  Point lo = c[0];
  Point hi = c[0];
  for (const Point& p : c) {
    for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
  }
  return {Add(lo, hi), lo};
}

// --- the changes -------------------------------------------------------------------
// Each takes a case and returns the changed one; the callers draw again until the result
// is valid and has the answer they want.

// One point moved by one unit along one axis.
Case MoveOne(Draws& draws, Case c) {
  const std::size_t i = draws.Below(static_cast<std::uint32_t>(c.size()));
  const std::size_t k = draws.Below(3);
  c[i][k] += draws.Below(2) == 0 ? 1 : -1;
  return c;
}

// The partner of a point in a symmetric case about d / 2.
std::size_t Partner(const Case& c, std::size_t i, const Point& d) {
  const Point q = Sub(d, c[i]);
  return static_cast<std::size_t>(std::find(c.begin(), c.end(), q) - c.begin());
}

// One coordinate of both points of one pair moved the same way: the pair still has a
// common midpoint, but another one.
Case ShiftPair(Draws& draws, Case c, const Point& d) {
  const std::size_t i = draws.Below(static_cast<std::uint32_t>(c.size()));
  const std::size_t j = Partner(c, i, d);
  const int k = static_cast<int>(draws.Below(3));
  const std::int32_t step = draws.Below(2) == 0 ? 1 : -1;
  c[i][k] += step;
  if (j != i && j < c.size()) c[j][k] += step;
  return c;
}

// Coordinate k exchanged between two points of the second half of the line (so the
// first ten points stay with their mirrors in most cases): the projections, the
// centroid and the bounding box stay as they were.
Case Exchange(Draws& draws, Case c, int k) {
  const auto half = static_cast<std::uint32_t>(c.size() / 2);
  const std::size_t i = half + draws.Below(static_cast<std::uint32_t>(c.size()) - half);
  const std::size_t j = half + draws.Below(static_cast<std::uint32_t>(c.size()) - half);
  std::swap(c[i][k], c[j][k]);
  return c;
}

// Four points at the corners of a tetrahedron about the centre, each at the same
// distance from it, their sum four times the centre and their projections symmetric;
// put in the second half of the line.
Case AddTetrahedron(Draws& draws, Case c, const Point& centre, std::int32_t a) {
  for (const Point& s : {Point{a, a, a}, Point{a, -a, -a}, Point{-a, a, -a}, Point{-a, -a, a}}) {
    const std::size_t at =
        c.size() / 2 + draws.Below(static_cast<std::uint32_t>(c.size() - c.size() / 2 + 1));
    c.insert(c.begin() + static_cast<std::ptrdiff_t>(at), Add(centre, s));
  }
  return c;
}

// z of one point up by one and of another down by one: x and y stay symmetric, the
// centroid stays where it was.
Case TiltZ(Draws& draws, Case c) {
  const std::size_t i = draws.Below(static_cast<std::uint32_t>(c.size()));
  const std::size_t j = draws.Below(static_cast<std::uint32_t>(c.size()));
  c[i][2] += 1;
  c[j][2] -= 1;
  return c;
}

// 8r points whose mirrors about the centroid, rounded half to even, all fall on points:
// 6r points symmetric about C (cx even, every x even, 2r of them on the plane x = cx)
// and 2r points on the plane x = cx - 1 beside those of the centre plane. The centroid's
// x is cx - 1/4, so every mirror's x ends in one half.
Case RoundingTrap(Draws& draws, std::uint32_t r) {
  for (;;) {
    const Point centre = {2 * draws.Between(-3000, 3000), draws.Between(-9000, 9000),
                          draws.Between(-9000, 9000)};
    Case c;
    for (std::uint32_t i = 0; i < r; ++i) {
      const Point t = {0, draws.Between(-5000, 5000), draws.Between(-5000, 5000)};
      c.push_back(Add(centre, t));
      c.push_back(Sub(centre, t));
      c.push_back(Add(Add(centre, t), Point{-1, 0, 0}));
      c.push_back(Add(Sub(centre, t), Point{-1, 0, 0}));
      const Point u = {2 * draws.Between(-2500, 2500), draws.Between(-5000, 5000),
                       draws.Between(-5000, 5000)};
      const Point v = {2 * draws.Between(-2500, 2500), draws.Between(-5000, 5000),
                       draws.Between(-5000, 5000)};
      for (const Point& w : {u, v}) {
        c.push_back(Add(centre, w));
        c.push_back(Sub(centre, w));
      }
    }
    Shuffle(draws, &c);
    if (Valid(c)) return c;
  }
}

// A vector whose 32-bit packed key (x * 30001 + y) * 30001 + z is 0 modulo 2^32.
constexpr Point KeyCollision = {-439, -355, -438};

// One point of a pair moved by a vector of packed key 0: a packed key stays, the
// lexicographic extremes stay, the symmetry goes.
Case PackedTwin(Draws& draws, Case c, const Point& d) {
  const std::size_t i = draws.Below(static_cast<std::uint32_t>(c.size()));
  c[i] = draws.Below(2) == 0 ? Add(c[i], KeyCollision) : Sub(c[i], KeyCollision);
  const auto [lo, hi] = std::minmax_element(c.begin(), c.end());
  if (Add(*lo, *hi) != d) return {};
  return c;
}

// --- the files ---------------------------------------------------------------------

struct Built {
  std::vector<Case> cases;
  std::string description;
};

// Draws with make until the case is valid and answers want.
template <typename Make>
Case Until(bool want, Make make) {
  for (;;) {
    Case c = make();
    if (Valid(c) && Symmetric(c) == want) return c;
  }
}

Built LongestLine(Draws& draws) {
  // Every coordinate from -15000 to -10001, six characters, about a centre of
  // -12500.5 on every axis.
  const Box box{{-25001, -25001, -25001}, {-Limit, -Limit, -Limit}};
  return {{DrawSymmetric(draws, MaxPoints, box)},
          "T = 1; the longest line: 1000 points of six-character coordinates, symmetric "
          "about a centre of half-integer coordinates"};
}

Built MostYes(Draws& draws) {
  Built b;
  b.description =
      "T = 100, every case symmetric: n = 1, n = 2 and n = 3 at -15000 and 15000, centres "
      "off the lattice, odd n, ties in x, the first point next to the centre";
  b.cases = {
      {{Limit, -Limit, Limit}},
      {{-Limit, Limit, -Limit}},
      {{0, 0, 0}},
      {{-Limit, -Limit, -Limit}, {Limit, Limit, Limit}},
      {{Limit, -Limit, 0}, {-Limit, Limit, 1}},
      {{-Limit, Limit, -Limit}, {-Limit + 1, Limit, -Limit}},
      {{-Limit, 0, Limit}, {0, 0, 0}, {Limit, 0, -Limit}},
  };
  for (int i = 0; b.cases.size() < 100; ++i) {
    switch (i % 5) {
      case 0:  // centres off the lattice on one to three axes, even n
        b.cases.push_back(DrawAny(draws, 2 * DrawSize(draws, 1, 200), 1 + i / 5 % 7));
        break;
      case 1:  // odd n, the centre a point of the set
        b.cases.push_back(DrawAny(draws, 2 * DrawSize(draws, 1, 499) + 1, 0));
        break;
      case 2: {  // x from a range of two or three values: ties in x everywhere
        Box box = DrawBox(draws, {1, 9000, 9000}, i / 5 % 2);
        b.cases.push_back(DrawSymmetric(draws, 2 * DrawSize(draws, 10, 500), box));
        break;
      }
      case 3: {  // the point nearest the centre first
        Case c = DrawAny(draws, DrawSize(draws, 4, 1000), i / 5 % 2 * 7);
        const Point d = Doubled(c);
        auto distance = [&](const Point& p) {
          std::int64_t s = 0;
          for (int k = 0; k < 3; ++k) s += std::int64_t{2 * p[k] - d[k]} * (2 * p[k] - d[k]);
          return s;
        };
        std::iter_swap(c.begin(),
                       std::min_element(c.begin(), c.end(), [&](const Point& p, const Point& q) {
                         return distance(p) < distance(q);
                       }));
        b.cases.push_back(c);
        break;
      }
      default: {  // about the origin or next to it, reaching -15000 and 15000
        const std::int32_t h = static_cast<std::int32_t>(draws.Below(2));
        const Box box{{h, 0, h}, {-Limit + h, -Limit, -Limit + h}};
        const Case first = {{Limit, -Limit, Limit}, {Limit, Limit, -Limit + h}};
        b.cases.push_back(DrawSymmetric(draws, 2 * DrawSize(draws, 2, 100), box, first));
      }
    }
  }
  return b;
}

Built MostNo(Draws& draws) {
  Built b;
  b.description =
      "T = 100, every case a near miss: one point moved by one unit, one coordinate of a "
      "pair moved, a coordinate exchanged between two pairs, a point added, a point taken "
      "away";
  for (int i = 0; i < 100; ++i) {
    const std::uint32_t n = i % 10 == 9 ? 1000 - draws.Below(3) : DrawSize(draws, 3, 300);
    const int halfAxes = i / 5 % 2 * static_cast<int>(1 + draws.Below(7));
    b.cases.push_back(Until(false, [&] {
      const std::uint32_t m = i % 5 == 4 ? n | 1 : n & ~1u;  // taken away from an odd case
      Case c = DrawAny(draws, std::max(m, 2u), m % 2 == 1 ? 0 : halfAxes);
      const Point d = Doubled(c);
      switch (i % 5) {
        case 0:
          return MoveOne(draws, c);
        case 1:
          return ShiftPair(draws, c, d);
        case 2:
          return Exchange(draws, c, i / 5 % 3);
        case 3: {
          const auto at =
              static_cast<std::ptrdiff_t>(draws.Below(static_cast<std::uint32_t>(c.size()) + 1));
          const Point p = DrawIn(draws, BoundingBox(c));
          c.insert(c.begin() + at, p);
          return c.size() <= MaxPoints ? c : Case{};
        }
        default:
          c.erase(c.begin() + draws.Below(static_cast<std::uint32_t>(c.size())));
          return c;
      }
    }));
  }
  return b;
}

Built Shortcuts(Draws& draws) {
  Built b;
  b.description =
      "T = 100, the shortcuts fooled: a tetrahedron added to a symmetric set (projections, "
      "centroid, distances, x and y), z tilted, mirrors that round onto points, packed "
      "keys that collide; with symmetric cases of the same sizes between";
  for (int i = 0; i < 100; ++i) {
    const std::uint32_t r = i / 5 % 4 == 3 ? 125 : DrawSize(draws, 2, 40);
    switch (i % 5) {
      case 0:
        b.cases.push_back(Until(false, [&] {
          const std::uint32_t n = 8 * r - 4 - static_cast<std::uint32_t>(i / 5 % 2);
          const std::int32_t half = draws.Between(100, 9000);
          const Box box = DrawBox(draws, {half, half, half}, 0);
          const Point centre = {box.d[0] / 2, box.d[1] / 2, box.d[2] / 2};
          Case c = DrawSymmetric(draws, n, box);
          const std::int32_t a = draws.Between(1, half);
          return AddTetrahedron(draws, c, centre, a);
        }));
        break;
      case 1:
        b.cases.push_back(Until(false, [&] { return TiltZ(draws, DrawAny(draws, 8 * r, 0)); }));
        break;
      case 2:
        b.cases.push_back(Until(false, [&] { return RoundingTrap(draws, r); }));
        break;
      case 3:
        b.cases.push_back(Until(false, [&] {
          const int halfAxes = static_cast<int>(draws.Below(8));
          const std::int32_t half = draws.Between(1000, 9000);
          const Box box = DrawBox(draws, {half, half, half}, halfAxes);
          return PackedTwin(draws, DrawSymmetric(draws, 8 * r, box), box.d);
        }));
        break;
      default: {
        const std::uint32_t n = 8 * r - draws.Below(2);
        b.cases.push_back(DrawAny(draws, n, static_cast<int>(draws.Below(8))));
      }
    }
  }
  return b;
}

// The radixes of keys x * R^2 + y * R + z that are too small for coordinates from
// -15000 to 15000 (30001 values): decimal ones, powers of two (bits shifted in), and
// 30000, one short.
constexpr std::int32_t SmallRadixes[] = {1000, 1024, 2048, 10000, 16384, 20000, 30000};

// The vectors of key 0 for radix r: a point moved by one keeps its key.
std::array<Point, 3> KeyZeroVectors(std::int32_t r) {
  return {Point{0, 1, -r}, Point{1, -r, 0}, Point{1, 1 - r, -r}};
}

// A box that spans at least |v| on each axis (and at least 4), often just that, placed
// at random in range; with an even span on every axis when the centre must be a point.
Box BoxFor(Draws& draws, const Point& v, bool latticeCentre) {
  Box box;
  for (int k = 0; k < 3; ++k) {
    const std::int32_t least = std::max(v[k] < 0 ? -v[k] : v[k], 4);
    const std::int32_t most = draws.Below(2) == 0 ? std::min(2 * Limit, least + 2000) : 2 * Limit;
    std::int32_t span = draws.Between(least, most);
    if (latticeCentre && span % 2 != 0) span += span < 2 * Limit ? 1 : -1;
    box.lo[k] = draws.Between(-Limit, Limit - span);
    box.d[k] = 2 * box.lo[k] + span;
  }
  return box;
}

// A point p of the box with p + v in it too.
Point DrawWithShift(Draws& draws, const Box& box, const Point& v) {
  Point p;
  for (int k = 0; k < 3; ++k) {
    const std::int32_t hi = box.d[k] - box.lo[k];
    p[k] = draws.Between(std::max(box.lo[k], box.lo[k] - v[k]), std::min(hi, hi - v[k]));
  }
  return p;
}

Built PackedKeys(Draws& draws) {
  Built b;
  b.description =
      "T = 100, packed keys x*R^2 + y*R + z of radixes too small (R = 1000, 1024, 2048, "
      "10000, 16384, 20000, 30000): one to three points moved by a vector of key 0; "
      "symmetric cases holding such pairs between";
  for (int i = 0; i < 100; ++i) {
    const std::int32_t r = SmallRadixes[i / 5 % std::size(SmallRadixes)];
    const auto vectors = KeyZeroVectors(r);
    const std::uint32_t n = DrawSize(draws, 2, 150) * 2 + (i % 10 == 9 ? 1 : 0);
    if (i % 5 == 4) {  // symmetric, with a point and its shift by v among the pairs
      b.cases.push_back(Until(true, [&] {
        const Point& v = vectors[draws.Below(3)];
        const Box box = BoxFor(draws, v, n % 2 == 1);
        const Point p = DrawWithShift(draws, box, v);
        return DrawSymmetric(draws, n, box, {p, Add(p, v)});
      }));
      continue;
    }
    b.cases.push_back(Until(false, [&] {
      const Point& v = vectors[i % 5 % 3];
      const Box box = BoxFor(draws, v, n % 2 == 1);
      const std::uint32_t moves = 1 + draws.Below(3);
      Case first;
      for (std::uint32_t m = 0; m < moves; ++m) first.push_back(DrawWithShift(draws, box, v));
      Case c = DrawSymmetric(draws, n, box, first);
      // The first points drawn, where they still are, each moved by v.
      for (const Point& p : first) {
        const auto at = std::find(c.begin(), c.end(), p);
        if (at != c.end()) *at = Add(*at, v);
      }
      const auto [lo, hi] = std::minmax_element(c.begin(), c.end());
      if (Add(*lo, *hi) != box.d) return Case{};
      return c;
    }));
  }
  return b;
}

std::string CaseLine(const Case& c) {
  std::string line;
  for (const Point& p : c) {
    for (std::int32_t v : p) {
      if (!line.empty()) line += ' ';
      line += std::to_string(v);
    }
  }
  return line;
}

std::string TwoDigits(int k) {
  return std::string(1, char('0' + k / 10)) + char('0' + k % 10);
}

}  // namespace

std::vector<ExtraTest> ExtraTests(bool lf) {
  const std::string end = lf ? "\n" : "\r\n";
  Draws draws;
  std::vector<Built> built;
  built.push_back(LongestLine(draws));
  built.push_back(MostYes(draws));
  built.push_back(MostNo(draws));
  built.push_back(Shortcuts(draws));
  built.push_back(PackedKeys(draws));  // added later: the draws of the first four stay
  std::vector<ExtraTest> tests;
  for (std::size_t t = 0; t < built.size(); ++t) {
    const int k = static_cast<int>(t) + 1;
    ExtraTest test;
    test.inputName = "extra.i" + TwoDigits(k);
    test.answerName = "extra.o" + TwoDigits(k);
    test.description = built[t].description;
    test.input = std::to_string(built[t].cases.size()) + end;
    for (const Case& c : built[t].cases) {
      test.input += CaseLine(c) + end;
      test.answer += (Symmetric(c) ? "YES" : "NO") + end;
    }
    tests.push_back(std::move(test));
  }
  return tests;
}

bool WriteExtraTests(const std::filesystem::path& folder, bool lf, std::string* message) {
  const std::vector<ExtraTest> tests = ExtraTests(lf);
  const std::string end = lf ? "\n" : "\r\n";
  for (std::size_t t = 0; t < tests.size(); ++t) {
    const ExtraTest& test = tests[t];
    if (!WriteNewFile(folder / test.inputName, test.input, message) ||
        !WriteNewFile(folder / test.answerName, test.answer, message) ||
        !WriteNewFile(folder / ExtraDescriptionName(static_cast<int>(t) + 1),
                      test.description + end, message))
      return false;
  }
  return true;
}

}  // namespace nolpkit
