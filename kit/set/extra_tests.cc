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
#include <cstdlib>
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
          "classes: reading, bounds, centres; T = 1; the longest line: 1000 points of "
          "six-character coordinates, symmetric "
          "about a centre of half-integer coordinates"};
}

Built MostYes(Draws& draws) {
  Built b;
  b.description =
      "classes: bounds, centres, odd-n, ties, partial-checks; T = 100, every case "
      "symmetric: n = 1, n = 2 and n = 3 at -15000 and 15000, centres "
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
      "classes: near-misses, odd-n; T = 100, every case a near miss: one point moved by one unit, "
      "one coordinate of a "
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
      "classes: directions, planes, distances, centroid, coordinates, centres, keys, "
      "overflow; T = 100, the shortcuts fooled: a tetrahedron added to a symmetric set "
      "(projections, "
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
      "classes: keys; T = 100, packed keys x*R^2 + y*R + z of radixes too small (R = 1000, 1024, "
      "2048, "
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

// --- the tests by principle ------------------------------------------------------
// Each is built from a class of mistakes, not from a solution: every small direction,
// the radixes contestants write, weak hashes, the arithmetic at the bounds, the reading
// of long lines, and near misses of every single fault. Each has draws of its own, so
// that one can change without moving the bytes of another.

Point Scaled(const Point& a, std::int32_t m) {
  return {a[0] * m, a[1] * m, a[2] * m};
}

std::int64_t Dot(const Point& a, const Point& b) {
  return std::int64_t{a[0]} * b[0] + std::int64_t{a[1]} * b[1] + std::int64_t{a[2]} * b[2];
}

Point Cross(const Point& a, const Point& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The largest absolute coordinate of a vector.
std::int32_t Reach(const Point& v) {
  return std::max({std::abs(v[0]), std::abs(v[1]), std::abs(v[2])});
}

// The directions a x + b y + c z with |a|, |b|, |c| <= 3, one of each pair +-u: the 13
// with coefficients in {-1, 0, 1} first (axes, face diagonals, body diagonals), then
// the other 158; 171 in all.
std::vector<Point> SmallDirections() {
  std::vector<Point> all;
  for (std::int32_t limit : {1, 3}) {
    for (std::int32_t a = -limit; a <= limit; ++a) {
      for (std::int32_t b = -limit; b <= limit; ++b) {
        for (std::int32_t c = -limit; c <= limit; ++c) {
          const Point u = {a, b, c};
          const bool positive = a > 0 || (a == 0 && (b > 0 || (b == 0 && c > 0)));
          if (!positive || std::find(all.begin(), all.end(), u) != all.end()) continue;
          all.push_back(u);
        }
      }
    }
  }
  std::stable_sort(all.begin(), all.begin() + 13, [](const Point& u, const Point& v) {
    auto zeros = [](const Point& w) { return std::count(w.begin(), w.end(), 0); };
    return zeros(u) > zeros(v);
  });
  return all;
}

// A vector orthogonal to u, not zero, of reach at most about most.
Point Orthogonal(Draws& draws, const Point& u, std::int32_t most) {
  for (;;) {
    const Point e = {draws.Between(-2, 2), draws.Between(-2, 2), draws.Between(-2, 2)};
    const Point w = Cross(u, e);
    if (Reach(w) == 0) continue;
    const std::int32_t m = draws.Between(1, std::max(1, most / Reach(w)));
    return Scaled(w, m);
  }
}

// The signed sums +-v1 +- ... +- vk with an even number of minus signs (k odd): flipping
// the sign of vi alone gives the mirror set, so whatever does not see vi (a projection
// on a direction orthogonal to it, a key for which vi is key 0) sees a symmetric set,
// while the set, 2^(k-1) points, is not symmetric.
Case EvenSums(const std::vector<Point>& vectors) {
  Case e;
  const std::uint32_t k = static_cast<std::uint32_t>(vectors.size());
  for (std::uint32_t mask = 0; mask < (1u << k); ++mask) {
    if (__builtin_popcount(mask) % 2 != 0) continue;
    Point s{};
    for (std::uint32_t i = 0; i < k; ++i)
      s = (mask >> i & 1) ? Sub(s, vectors[i]) : Add(s, vectors[i]);
    e.push_back(s);
  }
  return e;
}

// core translated by c, with m more points symmetric about c drawn in the widest box
// about it, the box's corners among them (so that the lexicographic extremes, the
// bounding box and the centroid all give c).
Case Padded(Draws& draws, const Case& core, const Point& c, std::uint32_t m) {
  Case out;
  for (const Point& p : core) out.push_back(Add(p, c));
  if (m < 2) return out;
  Box box;
  box.d = Scaled(c, 2);
  for (int k = 0; k < 3; ++k) box.lo[k] = std::max(-Limit, box.d[k] - Limit);
  Case pad = DrawSymmetric(draws, m & ~1u, box, {box.lo});
  const std::set<Point> taken(out.begin(), out.end());
  pad.erase(std::remove_if(pad.begin(), pad.end(), [&](const Point& p) { return taken.count(p); }),
            pad.end());
  out.insert(out.end(), pad.begin(), pad.end());
  Shuffle(draws, &out);
  return out;
}

// A centre at which core (about the origin) stays in range.
Point CentreFor(Draws& draws, const Case& core) {
  Point c;
  for (int k = 0; k < 3; ++k) {
    std::int32_t reach = 0;
    for (const Point& p : core) reach = std::max(reach, std::abs(p[k]));
    c[k] = draws.Between(-Limit + reach, Limit - reach);
  }
  return c;
}

// core at a centre drawn where it stays in range, padded as Padded does. (The centre is
// drawn here, after m: the order in which a call's arguments are evaluated is left to
// the compiler, and the draws must come in the same order from every compiler.)
Case PaddedAnywhere(Draws& draws, const Case& core, std::uint32_t m) {
  const Point c = CentreFor(draws, core);
  return Padded(draws, core, c, m);
}

// Three points 0, p, q with u.p = -u.q, p != -q: symmetric on u only.
Case DirectionTrio(Draws& draws, const Point& u, std::int32_t most) {
  for (;;) {
    const std::int32_t r = draws.Between(1, most);
    const Point p = {draws.Between(-r, r), draws.Between(-r, r), draws.Between(-r, r)};
    if (Dot(u, p) == 0) continue;
    const Point q = Add(Scaled(p, -1), Orthogonal(draws, u, r));
    const Case c = {{0, 0, 0}, p, q};
    if (Valid(c) && !Symmetric(c) && Reach(q) <= Limit) return c;
  }
}

// k vectors, each orthogonal to one direction (and one free vector when the count is
// even), their even sums: a set symmetric on each direction.
Case DirectionSums(Draws& draws, const std::vector<Point>& directions, std::int32_t most) {
  for (;;) {
    std::vector<Point> vectors;
    for (const Point& u : directions) vectors.push_back(Orthogonal(draws, u, most));
    if (vectors.size() % 2 == 0)
      vectors.push_back(
          {draws.Between(-most, most), draws.Between(-most, most), draws.Between(1, most)});
    Case c = EvenSums(vectors);
    if (Valid(c) && !Symmetric(c)) return c;
  }
}

// A symmetric case whose points come in columns: pairs of points that share x and y.
Case Columns(Draws& draws, std::uint32_t n) {
  const Point half = {draws.Between(5, 9000), draws.Between(5, 9000), 9000};
  const int halfAxes = static_cast<int>(draws.Below(8));
  const Box box = DrawBox(draws, half, halfAxes);
  Case first;
  for (std::uint32_t i = 0; i < n / 4; ++i) {
    const Point p = DrawIn(draws, box);
    first.push_back(p);
    first.push_back({p[0], p[1], box.d[2] - p[2] + (draws.Below(2) == 0 ? 1 : -1)});
  }
  if (n % 2 == 1)
    return DrawSymmetric(draws, n, {{box.d[0] & ~1, box.d[1] & ~1, box.d[2] & ~1}, box.lo}, {});
  return DrawSymmetric(draws, n, box, first);
}

Built Directions(std::uint64_t seed, std::size_t from, std::size_t to, bool grouped) {
  Draws draws{seed};
  const std::vector<Point> all = SmallDirections();
  Built b;
  for (std::size_t i = from; i < to; ++i) {
    const Case trio = DirectionTrio(draws, all[i], i % 3 == 0 ? 5 : 4000);
    b.cases.push_back(Until(false, [&] { return Padded(draws, trio, CentreFor(draws, trio), 0); }));
  }
  if (grouped) {
    // all 171 in groups of nine, 256 points each, padded with a symmetric set
    for (std::size_t g = 0; g < all.size(); g += 9) {
      const std::vector<Point> group(all.begin() + static_cast<std::ptrdiff_t>(g),
                                     all.begin() + static_cast<std::ptrdiff_t>(g + 9));
      b.cases.push_back(Until(false, [&] {
        const Case core = DirectionSums(draws, group, 600);
        return PaddedAnywhere(draws, core, 2 * draws.Below(300));
      }));
    }
    while (b.cases.size() < 100) b.cases.push_back(Columns(draws, DrawSize(draws, 4, 1000)));
  }
  return b;
}

Case FloatTieCase(Draws& draws, std::uint32_t n, bool last);

// The 13 directions alone and together, small and large, and the shadows on planes.
Built Thirteen(std::uint64_t seed) {
  Draws draws{seed};
  const std::vector<Point> all = SmallDirections();
  const std::vector<Point> axes(all.begin(), all.begin() + 3);
  const std::vector<Point> faces(all.begin() + 3, all.begin() + 9);
  const std::vector<Point> bodies(all.begin() + 9, all.begin() + 13);
  auto join = [](std::vector<Point> a, const std::vector<Point>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<std::vector<Point>> groups = {
      join(axes, bodies), join(faces, {}),
      join(axes, faces),  join(join(bodies, axes), {faces[0], faces[1]}),
      join(bodies, {}),   join(faces, {bodies[0], bodies[1], bodies[2]})};
  Built b;
  for (std::size_t i = 0; i < 26; ++i) {  // each of the 13 in a case of 200 and of 1000
    const Case trio = DirectionTrio(draws, all[i % 13], 5000);
    const std::uint32_t pad = i < 13 ? 198 : 996;
    b.cases.push_back(
        Until(false, [&] { return Padded(draws, trio, CentreFor(draws, trio), pad); }));
  }
  for (std::size_t i = 0; i < 24; ++i) {  // the groups, bare and padded
    const auto& group = groups[i % groups.size()];
    b.cases.push_back(Until(false, [&] {
      const Case core = DirectionSums(draws, group, i < 12 ? 40 : 1200);
      return PaddedAnywhere(draws, core, i % 2 == 0 ? 0 : 2 * draws.Below(350));
    }));
  }
  for (std::size_t i = 0; i < 30; ++i) {  // shadows on planes: vectors along three directions
    b.cases.push_back(Until(false, [&] {
      std::vector<Point> along;
      const std::int32_t m = draws.Between(1, 3000);
      for (int k = 0; k < 3; ++k) {
        const Point& u = i < 15 ? axes[static_cast<std::size_t>(k)] : all[draws.Below(13)];
        along.push_back(Scaled(u, i % 3 == 0 ? m : draws.Between(1, 3000 / Reach(u))));
      }
      const Case core = EvenSums(along);
      if (!Valid(core) || Symmetric(core)) return Case{};
      return PaddedAnywhere(draws, core, i % 2 == 0 ? 0 : 2 * draws.Below(300));
    }));
  }
  for (int i = 0; i < 10; ++i)  // symmetric, with squared distances that tie in float
    b.cases.push_back(FloatTieCase(draws, DrawSize(draws, 4, 1000), i % 2 == 1));
  while (b.cases.size() < 100) b.cases.push_back(Columns(draws, DrawSize(draws, 3, 1000)));
  return b;
}

// The radixes contestants write, by name: 2 to 64, the powers of 2 and of 10 up to
// 30000, primes of the 10^k + 7 kind, and the bounds' own numbers.
std::vector<std::int32_t> NamedRadixes() {
  std::vector<std::int32_t> r;
  for (std::int32_t i = 2; i <= 64; ++i) r.push_back(i);
  for (std::int32_t i :
       {100,  107,   109,   128,   256,   512,   1000,  1009,  1024,  2048,  4096,
        8192, 10000, 10007, 10009, 15000, 15001, 16384, 20000, 20001, 29989, 30000})
    r.push_back(i);
  return r;
}

// e_b - r e_c: key 0 for (x*r + y)*r + z in every order of the coordinates where b
// comes right before c (two of the six orders).
Point KeyZero(std::int32_t r, int b, int c) {
  Point v{};
  v[b] = 1;
  v[c] = -r;
  return v;
}

// The ordered pairs (b, c) whose vectors cover all six orders: each order has two
// neighbouring pairs, so one set of four covers them once and the other set, in the
// other test, once again.
constexpr std::array<std::array<int, 2>, 4> PairSets[2] = {
    {{{0, 1}, {1, 2}, {0, 2}, {2, 1}}},
    {{{2, 0}, {0, 1}, {1, 0}, {0, 2}}},
};

// A near miss about a small centre that a hash blind to the order of the coordinates
// (a sum, a product or an XOR of the coordinates' hashes) takes for symmetric: p and r
// without their mirrors, where the mirror of each is a permutation of the other; the
// doubled centre has zeros or equal coordinates, so that a permutation fixes it.
Case PermutedTwins(Draws& draws, std::uint32_t pad) {
  static constexpr std::array<std::array<int, 3>, 5> Swaps = {
      {{1, 0, 2}, {0, 2, 1}, {2, 1, 0}, {1, 2, 0}, {2, 0, 1}}};
  for (;;) {
    const auto& s = Swaps[draws.Below(5)];
    Point d;
    for (int k = 0; k < 3; ++k) d[k] = 2 * draws.Between(-1, 1);
    if (Point{d[s[0]], d[s[1]], d[s[2]]} != d) continue;
    Point p;
    const std::int32_t r = draws.Below(2) == 0 ? 9 : 9000;
    for (int k = 0; k < 3; ++k) p[k] = draws.Below(4) == 0 ? 0 : draws.Between(-r, r);
    const Point q = Sub(d, p);
    const Point perm = {q[s[0]], q[s[1]], q[s[2]]};
    if (perm == q || perm == p) continue;
    const Point centre = {d[0] / 2, d[1] / 2, d[2] / 2};
    Case c = Padded(draws, {Sub(p, centre), Sub(perm, centre)}, centre, pad);
    if (Valid(c) && !Symmetric(c)) return c;
  }
}

// A near miss that a hash of the low bits takes for symmetric: one point moved by 2^k
// along one axis.
Case LowBitTwin(Draws& draws, std::int32_t step, std::uint32_t n) {
  Point v{};
  const std::size_t axis = draws.Below(3);
  v[axis] = draws.Below(2) == 0 ? step : -step;
  return Until(false, [&] {
    const Box box = BoxFor(draws, v, n % 2 == 1);
    const Point p = DrawWithShift(draws, box, v);
    Case c = DrawSymmetric(draws, n, box, {p});
    const auto at = std::find(c.begin(), c.end(), p);
    if (at != c.end()) *at = Add(*at, v);
    return c;
  });
}

// A vector of 32-bit packed key 0 for radix r, (x*r + y)*r + z mod 2^32, as short as a
// search over |x|, |y| <= 700 finds.
Point WrapZero(std::uint32_t r) {
  Point best{};
  std::int64_t bestReach = 1 << 30;
  for (std::int32_t x = 0; x <= 700; ++x) {
    for (std::int32_t y = -700; y <= 700; ++y) {
      if (x == 0 && y <= 0) continue;
      const std::uint32_t high =
          (static_cast<std::uint32_t>(x) * r + static_cast<std::uint32_t>(y)) * r;
      const auto z = static_cast<std::int32_t>(0u - high);  // z = -high mod 2^32
      const std::int64_t reach =
          std::max({std::int64_t{x}, std::int64_t{std::abs(y)}, std::abs(std::int64_t{z})});
      if (reach < bestReach) bestReach = reach, best = {x, y, z};
    }
  }
  return best;
}

Built Keys(std::uint64_t seed, int set) {
  Draws draws{seed};
  Built b;
  std::vector<Point> small;  // the vectors of the small radixes, nine to a case
  std::vector<Point> medium;
  for (std::int32_t r : NamedRadixes()) {
    for (const auto& bc : PairSets[set]) {
      const Point v = KeyZero(r, bc[0], bc[1]);
      if (r <= 128) {
        small.push_back(v);
      } else if (r <= 4096) {
        medium.push_back(v);
      } else if (r < 15000) {
        // one big coordinate to a vector and to an axis: with a small free vector
        const Point w = {draws.Between(1, 9), draws.Between(1, 9), draws.Between(1, 9)};
        b.cases.push_back(Until(false, [&] {
          const Case core = EvenSums({v, w, {w[1], -w[0], draws.Between(1, 9)}});
          return PaddedAnywhere(draws, core, 2 * draws.Below(250));
        }));
      } else {
        // too big to be summed: one point of a pair moved by it
        const std::uint32_t pairs = DrawSize(draws, 2, 400);
        const std::uint32_t n = pairs * 2 + draws.Below(2);
        b.cases.push_back(Until(false, [&] {
          const Box box = BoxFor(draws, v, n % 2 == 1);
          const Point p = DrawWithShift(draws, box, v);
          Case c = DrawSymmetric(draws, n, box, {p});
          const auto at = std::find(c.begin(), c.end(), p);
          if (at != c.end()) *at = Add(*at, v);
          const auto [lo, hi] = std::minmax_element(c.begin(), c.end());
          return Add(*lo, *hi) == box.d ? c : Case{};
        }));
      }
    }
  }
  for (std::size_t i = 0; i < small.size(); i += 9) {
    std::vector<Point> group(
        small.begin() + static_cast<std::ptrdiff_t>(i),
        small.begin() + static_cast<std::ptrdiff_t>(std::min(i + 9, small.size())));
    if (group.size() % 2 == 0) group.push_back({1, 1, 1});
    b.cases.push_back(Until(false, [&] {
      std::vector<Point> scaled;
      for (const Point& v : group) scaled.push_back(Scaled(v, draws.Between(1, 3)));
      const Case core = EvenSums(scaled);
      return PaddedAnywhere(draws, core, 2 * draws.Below(370));
    }));
  }
  for (std::size_t i = 0; i < medium.size(); i += 2) {  // two of a radix and a free one
    b.cases.push_back(Until(false, [&] {
      const Point w = {draws.Between(1, 99), draws.Between(1, 99), draws.Between(1, 99)};
      const Case core = EvenSums({medium[i], medium[i + 1], w});
      return PaddedAnywhere(draws, core, 2 * draws.Below(250));
    }));
  }
  for (std::uint32_t r : {30001u, 32768u}) {  // 32-bit keys that wrap
    const Point v = WrapZero(r);
    {
      const std::uint32_t n = DrawSize(draws, 2, 300) * 2;
      b.cases.push_back(Until(false, [&] {
        const Box box = BoxFor(draws, v, false);
        const Point p = DrawWithShift(draws, box, v);
        Case c = DrawSymmetric(draws, n, box, {p});
        const auto at = std::find(c.begin(), c.end(), p);
        if (at != c.end()) *at = Add(*at, v);
        return c;
      }));
    }
  }
  for (int i = 0; i < 6; ++i)
    b.cases.push_back(PermutedTwins(draws, i % 2 == 0 ? 2 : 2 * draws.Below(400) + 2));
  for (std::int32_t step : {set == 0 ? 1024 : 2048, set == 0 ? 16384 : 8192})
    b.cases.push_back(LowBitTwin(draws, step, DrawSize(draws, 2, 800)));
  while (b.cases.size() < 100)
    b.cases.push_back(Until(true, [&] { return Columns(draws, DrawSize(draws, 2, 600)); }));
  return b;
}

// Near misses of every single fault, at small n, odd n and n = 1000, the faulty point
// put at the start, the middle or the end of the line, or after the 10th, 100th or 500th
// point.
Built NearMisses(std::uint64_t seed) {
  Draws draws{seed};
  Built b;
  for (int i = 0; i < 100; ++i) {
    const int kind = i % 7;
    const int place = i / 7 % 6;
    const int size = i % 3;
    b.cases.push_back(Until(false, [&] {
      std::uint32_t n = size == 0   ? DrawSize(draws, 1, 9)
                        : size == 1 ? 2 * DrawSize(draws, 5, 499) + 1
                                    : 1000;
      if (kind == 6 && n % 2 == 0) n = n == 1000 ? 999 : n + 1;  // the middle point moved: odd n
      if (kind == 4 && n == 1000) n = 999;                       // a point added
      if (kind == 5) n = std::min(n + 1, 1000u);                 // a point taken away
      Case c = DrawAny(draws, std::max(n, 1u), n % 2 == 1 ? 0 : static_cast<int>(draws.Below(8)));
      const Point d = Doubled(c);
      std::size_t at = draws.Below(static_cast<std::uint32_t>(c.size()));
      Point e{};
      const std::size_t axis = draws.Below(3);
      e[axis] = draws.Below(2) == 0 ? 1 : -1;
      switch (kind) {
        case 0:  // one point moved by one unit
          c[at] = Add(c[at], e);
          break;
        case 1:  // one point moved far
          c[at] = DrawIn(draws, BoundingBox(c));
          break;
        case 2: {  // both points of a pair moved the same way
          const std::size_t j = Partner(c, at, d);
          c[at] = Add(c[at], e);
          if (j < c.size() && j != at) c[j] = Add(c[j], e);
          break;
        }
        case 3: {  // one coordinate exchanged between two points
          const std::size_t j = draws.Below(static_cast<std::uint32_t>(c.size()));
          std::swap(c[at][e[0] != 0   ? 0
                          : e[1] != 0 ? 1
                                      : 2],
                    c[j][e[0] != 0   ? 0
                         : e[1] != 0 ? 1
                                     : 2]);
          break;
        }
        case 4:  // a point added
          at = c.size();
          c.push_back(DrawIn(draws, BoundingBox(c)));
          break;
        case 5:  // a point taken away: the last one, the others stay where they are
          at = c.size();
          c.erase(c.begin() + draws.Below(static_cast<std::uint32_t>(c.size())));
          if (c.empty()) return Case{};
          at = draws.Below(static_cast<std::uint32_t>(c.size()));
          break;
        default: {  // the centre, a point of an odd case, moved by one unit
          const Point centre = {d[0] / 2, d[1] / 2, d[2] / 2};
          at = static_cast<std::size_t>(std::find(c.begin(), c.end(), centre) - c.begin());
          if (at == c.size()) return Case{};
          c[at] = Add(c[at], e);
        }
      }
      // the faulty point (or, for a point taken away, any) to its place
      const std::size_t m = c.size();
      const std::size_t places[] = {0, m / 2, m - 1, 10, 100, 500};
      const std::size_t to = std::min(places[place], m - 1);
      std::swap(c[at], c[to]);
      return c;
    }));
  }
  return b;
}

// The float value of an integer below 2^40, rounded to 24 bits, ties to even.
std::uint64_t ToFloat(std::uint64_t v) {
  int bits = 0;
  while ((v >> bits) >= (1u << 24)) ++bits;
  if (bits == 0) return v;
  const std::uint64_t q = v >> bits;
  const std::uint64_t rest = v & ((std::uint64_t{1} << bits) - 1);
  const std::uint64_t half = std::uint64_t{1} << (bits - 1);
  return (q + (rest > half || (rest == half && (q & 1)) ? 1 : 0)) << bits;
}

// A squared distance as float arithmetic gives it, term by term, and as one rounding
// of the exact sum.
std::array<std::uint64_t, 2> FloatSquares(const Point& a, const Point& b) {
  std::uint64_t stepwise = 0;
  std::uint64_t exact = 0;
  for (int k = 0; k < 3; ++k) {
    const auto t = static_cast<std::uint64_t>(std::abs(std::int64_t{a[k]} - b[k]));
    stepwise = ToFloat(stepwise + ToFloat(t * t));
    exact += t * t;
  }
  return {stepwise, ToFloat(exact)};
}

// Two points a, b near one corner whose non-mirror distance |a + b| ties in float with
// (or passes) both diameters |2a| and |2b|.
std::array<Point, 2> FloatTie(Draws& draws) {
  for (;;) {
    Point a, b;
    const Point sign = {draws.Below(2) == 0 ? 1 : -1, draws.Below(2) == 0 ? 1 : -1,
                        draws.Below(2) == 0 ? 1 : -1};
    for (int k = 0; k < 3; ++k) {
      a[k] = sign[k] * (Limit - draws.Between(0, 40));
      b[k] = sign[k] * (Limit - draws.Between(0, 40));
    }
    if (a == b) continue;
    const Point zero{};
    const auto cross = FloatSquares(b, Sub(zero, a));
    const auto da = FloatSquares(a, Sub(zero, a));
    const auto db = FloatSquares(b, Sub(zero, b));
    if (cross[0] >= std::max(da[0], db[0]) && cross[1] >= std::max(da[1], db[1])) return {a, b};
  }
}

// Symmetric about the origin: a and b with their mirrors, the pair b, -a first (or last)
// in the line, and points of the inner box, which lie nearer to each other.
Case FloatTieCase(Draws& draws, std::uint32_t n, bool last) {
  const auto [a, b] = FloatTie(draws);
  const Box inner{{0, 0, 0}, {-14000, -14000, -14000}};
  Case c = DrawSymmetric(draws, std::max(n, 4u) - 4, inner);
  if (!last) c.insert(c.begin(), {b, Scaled(a, -1)});
  c.insert(c.begin() +
               static_cast<std::ptrdiff_t>(draws.Below(static_cast<std::uint32_t>(c.size()) + 1)),
           a);
  c.insert(c.begin() +
               static_cast<std::ptrdiff_t>(draws.Below(static_cast<std::uint32_t>(c.size()) + 1)),
           Scaled(b, -1));
  if (last) c.insert(c.end(), {b, Scaled(a, -1)});
  return c;
}

// A box about a centre of half-integer coordinates, negative on the axes of negative.
Box HalfCentreBox(Draws& draws, int negative, std::int32_t half) {
  Box box;
  for (int k = 0; k < 3; ++k) {
    const std::int32_t c = draws.Between(0, Limit - half - 1);
    box.d[k] = (negative >> k & 1) ? -2 * c - 1 : 2 * c + 1;
    box.lo[k] = (box.d[k] < 0 ? (box.d[k] - 1) / 2 : box.d[k] / 2) - half;
  }
  return box;
}

Built Arithmetic(std::uint64_t seed) {
  Draws draws{seed};
  Built b;
  // the corners of the bounds: sums and products past 16 and 32 bits
  b.cases = {
      {{Limit, Limit, Limit}, {-Limit, -Limit, -Limit}},
      {{Limit, -Limit, Limit}, {-Limit, Limit, -Limit}},
      {{-Limit, -Limit, -Limit}, {Limit, Limit, Limit}, {0, 0, 0}},
      {{Limit, Limit, Limit}, {-Limit, -Limit, -Limit + 1}},
      {{Limit, Limit, Limit}, {-Limit, -Limit, -Limit}, {Limit, -Limit, Limit}},
  };
  for (int i = 0; b.cases.size() < 100; ++i) {
    switch (i % 6) {
      case 0:
      case 1:  // squared distances that tie in float, the pair first or last
        b.cases.push_back(FloatTieCase(
            draws, i % 12 < 6 ? DrawSize(draws, 4, 40) : 1000 - draws.Below(3) * 2, i % 6 == 1));
        break;
      case 2: {  // the corners: every coordinate within 1000 of the bounds
        const std::uint32_t n = i % 4 == 2 ? 1000 : DrawSize(draws, 2, 300) * 2;
        auto corners = [&] {
          Case s;
          std::set<Point> seen;
          while (s.size() < n) {
            Point p;
            for (int k = 0; k < 3; ++k) {
              const std::int32_t sign = draws.Below(2) == 0 ? 1 : -1;
              p[k] = sign * (Limit - draws.Between(0, 999));
            }
            if (seen.count(p)) continue;
            seen.insert(p);
            seen.insert(Scaled(p, -1));
            s.push_back(p);
            s.push_back(Scaled(p, -1));
          }
          Shuffle(draws, &s);
          return s;
        };
        if (i % 12 == 8)
          b.cases.push_back(Until(false, [&] { return MoveOne(draws, corners()); }));
        else
          b.cases.push_back(corners());
        break;
      }
      case 3:    // half-integer centres with negative coordinates, symmetric
      case 4: {  // and a near miss of them: a pair shifted by one
        const int negative = 1 + static_cast<int>(draws.Below(7));
        const std::uint32_t n = 2 * DrawSize(draws, 1, i % 4 == 3 ? 5 : 499);
        b.cases.push_back(Until(i % 6 == 3, [&] {
          const Box box = HalfCentreBox(draws, negative, draws.Between(2, 9000));
          Case c = DrawSymmetric(draws, n, box);
          return i % 6 == 3 ? c : ShiftPair(draws, c, box.d);
        }));
        break;
      }
      default:  // mirrors that round onto points about a centroid off the lattice
        b.cases.push_back(
            Until(false, [&] { return RoundingTrap(draws, DrawSize(draws, 1, 60)); }));
    }
  }
  return b;
}

std::size_t LineLength(const Case& c);

// A symmetric case whose line, with its CR LF, is exactly bytes long (from about 14000
// to 20500): pairs about a centre of -12000 on every axis, each coordinate of a pair
// either both of six characters (-14000 to -10000) or one of five and one of six
// (-9999 to -9000 and its mirror), so that a pair takes 39 to 42 bytes.
Case CaseOfLength(Draws& draws, std::size_t bytes) {
  const std::size_t pairs = (bytes - 1 + 41) / 42;  // the line end, less the last blank
  const std::size_t slots = 3 * pairs;
  for (;;) {
    std::size_t fives = 42 * pairs - (bytes - 1);
    Case c;
    std::set<Point> used;
    for (std::size_t i = 0; i < pairs; ++i) {
      for (;;) {
        Point p;
        std::size_t left = fives;
        for (int k = 0; k < 3; ++k) {
          const std::size_t slot = 3 * i + static_cast<std::size_t>(k);
          const bool five = draws.Below(static_cast<std::uint32_t>(slots - slot)) < left;
          left -= five ? 1 : 0;
          p[k] = five ? draws.Between(-9999, -9000) : draws.Between(-14000, -10000);
        }
        const Point q = Sub({-24000, -24000, -24000}, p);
        if (p == q || used.count(p) || used.count(q)) continue;
        used.insert(p), used.insert(q);
        c.push_back(p), c.push_back(q);
        fives = left;
        break;
      }
    }
    Shuffle(draws, &c);
    if (Valid(c) && LineLength(c) == bytes) return c;
  }
}

// The longest line there is: 1000 points of six-character coordinates, symmetric about
// -12500 or -12500.5 on each axis; a near miss when one coordinate of one point is one
// nearer to zero (still six characters), or when one is -9999 (a line of 21000 bytes).
Case Longest(Draws& draws, bool yes, bool shorter = false) {
  Box box;
  for (int k = 0; k < 3; ++k) {
    box.d[k] = draws.Below(2) == 0 ? -25000 : -25001;
    box.lo[k] = -Limit;
  }
  Case c = DrawSymmetric(draws, MaxPoints, box);
  if (shorter) {
    const std::size_t i = draws.Below(MaxPoints);
    c[i][draws.Below(3)] = -9999;
    return Valid(c) && !Symmetric(c) ? c : Longest(draws, yes, shorter);
  }
  if (!yes) {
    for (;;) {
      const std::size_t i = draws.Below(MaxPoints);
      const std::size_t k = draws.Below(3);
      if (c[i][k] == -10000) continue;
      ++c[i][k];
      if (Valid(c) && !Symmetric(c)) break;
      --c[i][k];
    }
  }
  return c;
}

// The fewest digits: 1000 points of one-digit coordinates about the origin.
Case FewestDigits(Draws& draws, bool yes) {
  const Box box{{0, 0, 0}, {-9, -9, -9}};
  return Until(yes, [&] {
    Case c = DrawSymmetric(draws, 1000 - (yes ? 0 : 1), box);
    if (!yes) c.push_back(DrawIn(draws, box));
    return c;
  });
}

Built Reading(std::uint64_t seed, bool second) {
  Draws draws{seed};
  Built b;
  // the lengths just past 16384, 20000 and 21000 bytes, each followed by a short case
  const std::size_t lengths[] = {16385, 16386, 16387, 20001, 20002, 20003};
  for (int round = 0; round < 2; ++round) {
    b.cases.push_back(Longest(draws, round == 0 || second));
    b.cases.push_back({{0, 0, 0}});
    b.cases.push_back(Longest(draws, round == 1 || !second));
    b.cases.push_back({{1, 2, 3}, {5, 3, 3}});
    for (std::size_t bytes : lengths) {
      Case c = CaseOfLength(draws, bytes);
      if ((bytes + static_cast<std::size_t>(round) + (second ? 1 : 0)) % 2 == 1) {
        // a near miss of the same length: one coordinate's last digit changed
        for (;;) {
          Case m = c;
          Point& p = m[draws.Below(static_cast<std::uint32_t>(m.size()))];
          const int k = static_cast<int>(draws.Below(3));
          if (p[k] % 10 == 0) continue;
          p[k] += p[k] % 10 == 9 || p[k] % 10 == -9 ? (p[k] < 0 ? 1 : -1)
                                                    : (draws.Below(2) == 0 ? 1 : -1);
          if (Valid(m) && !Symmetric(m) && LineLength(m) == bytes) {
            c = m;
            break;
          }
        }
      }
      b.cases.push_back(c);
      b.cases.push_back(Until(draws.Below(2) == 0, [&] {
        return MoveOne(draws, DrawAny(draws, DrawSize(draws, 1, 6), 0));
      }));
    }
    b.cases.push_back(Longest(draws, false, true));
    b.cases.push_back({{-1, -2, -3}});
    b.cases.push_back(FewestDigits(draws, round == 0));
    b.cases.push_back({{0, 0, 0}, {0, 0, 1}});
  }
  if (second) {  // the longest lines together, a short one between
    for (int i = 0; i < 6; ++i) b.cases.push_back(Longest(draws, i % 2 == 0));
    b.cases.push_back({{-Limit, -Limit, -Limit}});
  } else {
    b.cases.push_back(Longest(draws, true));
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

Built Described(Built b, std::string description) {
  b.description = std::move(description);
  return b;
}

std::size_t LineLength(const Case& c) {
  return CaseLine(c).size() + 2;
}

std::string TwoDigits(int k) {
  return std::string(1, char('0' + k / 10)) + char('0' + k % 10);
}

}  // namespace

std::vector<std::string> ExtraClasses(std::string_view description) {
  std::vector<std::string> classes;
  constexpr std::string_view Head = "classes: ";
  if (description.substr(0, Head.size()) != Head) return classes;
  description.remove_prefix(Head.size());
  description = description.substr(0, description.find(';'));
  while (!description.empty()) {
    const std::size_t comma = description.find(',');
    std::string_view name = description.substr(0, comma);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (!name.empty()) classes.emplace_back(name);
    if (comma == std::string_view::npos) break;
    description.remove_prefix(comma + 1);
  }
  return classes;
}

std::vector<ExtraTest> ExtraTests(bool lf) {
  const std::string end = lf ? "\n" : "\r\n";
  Draws draws;
  std::vector<Built> built;
  built.push_back(LongestLine(draws));
  built.push_back(MostYes(draws));
  built.push_back(MostNo(draws));
  built.push_back(Shortcuts(draws));
  built.push_back(PackedKeys(draws));  // added later: the draws of the first four stay
  // The tests by principle, each with draws of its own.
  built.push_back(
      Described(Directions(6, 0, 100, false),
                "classes: directions; T = 100, every case NO: for each of the first 100 of the 171 "
                "directions a*x + b*y + c*z with |a|, |b|, |c| <= 3 (the 13 with coefficients in "
                "{-1, 0, 1} first), three points whose projection on it is symmetric"));
  built.push_back(Described(
      Directions(7, 100, 171, true),
      "classes: directions, ties; T = 100: three points symmetric on each of the other 71 "
      "directions; all 171 directions in groups of nine, each group in 256 points symmetric on all "
      "nine, padded with a symmetric set; symmetric cases whose points share x and y in pairs"));
  built.push_back(
      Described(Thirteen(8),
                "classes: directions, planes, distances, centroid, float-ties, ties; T = 100: each "
                "of the 13 directions in a case of 201 and of 999 points; groups of them at once "
                "(the axes and the body diagonals, the face diagonals, ...); shadows on planes "
                "along three directions (tetrahedra among them); symmetric cases whose squared "
                "distances tie in float, and whose points share x and y"));
  built.push_back(Described(
      Keys(9, 0),
      "classes: keys, hashes, overflow, ties; T = 100: packed keys (x*R + y)*R + z in all six "
      "orders of the coordinates fooled, for R = 2 to 64, 100, 107, 109, 128, 256, 512, 1000, "
      "1009, 1024, 2048, 4096, 8192, 10000, 10007, 10009, 15000, 15001, 16384, 20000, 20001, "
      "29989, 30000; 32-bit keys that wrap (R = 30001, 32768); hashes blind to the order of the "
      "coordinates, about small centres with zeros; points 1024 and 16384 apart on an axis"));
  built.push_back(
      Described(Keys(10, 1),
                "classes: keys, hashes, overflow, ties; T = 100: the same radixes in all six "
                "orders once more, by other vectors of key 0; 32-bit keys that wrap (R = 30001, "
                "32768); hashes blind to the order of the coordinates, about small centres with "
                "zeros; points 2048 and 8192 apart on an axis"));
  built.push_back(Described(
      NearMisses(11),
      "classes: near-misses, odd-n, partial-checks, bounds; T = 100, every case NO: every single "
      "fault (a point moved by one unit or far, a pair moved, a coordinate exchanged, a point "
      "added or taken away, the centre of an odd case moved) at n = 3 to 10, at odd n and at n = "
      "999 or 1000, the faulty point first, in the middle, last, or 11th, 101st or 501st"));
  built.push_back(Described(
      Arithmetic(12),
      "classes: overflow, float-ties, centres, bounds, near-misses; T = 100: the corners of -15000 "
      "and 15000 (sums past 16 bits, squared distances past 2^31), squared distances that tie in "
      "float with the pair first or last in the line, centres of half-integer and negative "
      "coordinates and their near misses, mirrors that round onto points about the centroid"));
  built.push_back(Described(
      Reading(13, false),
      "classes: reading, bounds; T = 41: the longest line (21001 bytes) followed by further cases, "
      "lines of 21000, 20001 to 20003 and 16385 to 16387 bytes each followed by a short case, 1000 "
      "points of one-digit coordinates, YES and NO of each"));
  built.push_back(Described(Reading(14, true),
                            "classes: reading, bounds; T = 47: as extra.i13 with other draws, then "
                            "six longest lines in a row and a last case of one point"));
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
