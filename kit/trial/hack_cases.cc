// The strategies of nolpkit hack. Every draw comes from a small generator of our own
// seeded from (seed, strategy, round), and integer arithmetic only: the same candidates
// on every build and machine.
#include "trial/hack_cases.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <set>

#include "set/second_judge.h"

namespace nolpkit {
namespace {

constexpr std::int32_t MaxCoord = 15000;
constexpr std::size_t MaxPoints = 1000;
constexpr std::size_t MaxCases = 100;

// splitmix64: small, fast and the same everywhere.
class Draws {
 public:
  explicit Draws(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // From lo to hi, both included.
  std::int64_t Between(std::int64_t lo, std::int64_t hi) {
    return lo + static_cast<std::int64_t>(Next() % static_cast<std::uint64_t>(hi - lo + 1));
  }
  bool Chance(unsigned percent) { return Next() % 100 < percent; }

 private:
  std::uint64_t state_;
};

std::uint64_t Mix(std::uint64_t a, std::uint64_t b) {
  Draws d(a * 0x100000001B3ull ^ (b + 0x632BE59BD9B4E019ull));
  d.Next();
  return d.Next();
}

bool InRange(std::int64_t v) {
  return v >= -MaxCoord && v <= MaxCoord;
}
bool InRange(const HackPoint& p) {
  return InRange(p.x) && InRange(p.y) && InRange(p.z);
}

std::int32_t& At(HackPoint& p, int k) {
  return k == 0 ? p.x : k == 1 ? p.y : p.z;
}
std::int32_t Get(const HackPoint& p, int k) {
  return k == 0 ? p.x : k == 1 ? p.y : p.z;
}

HackPoint Mirror(const HackPoint& d, const HackPoint& p) {  // d is the doubled centre
  return {d.x - p.x, d.y - p.y, d.z - p.z};
}

// A set of points, for the strategies' checks that no point comes twice: open
// addressing, no allocation for each point (a std::set's nodes were most of the time
// of making a candidate).
class PointSet {
 public:
  explicit PointSet(std::size_t expected = 16) { Reset(expected); }
  bool count(const HackPoint& p) const { return slots_[Find(p)].used; }
  // True when p was not in the set.
  bool insert(const HackPoint& p) {
    std::size_t at = Find(p);
    if (slots_[at].used) return false;
    slots_[at] = {p, true};
    if (2 * ++size_ > slots_.size()) Grow();
    return true;
  }

 private:
  struct Slot {
    HackPoint p;
    bool used = false;
  };
  void Reset(std::size_t expected) {
    std::size_t capacity = 16;
    while (capacity < 2 * expected + 2) capacity *= 2;
    slots_.assign(capacity, Slot{});
    size_ = 0;
  }
  std::size_t Find(const HackPoint& p) const {
    std::uint64_t h = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.x)) << 32 ^
                       static_cast<std::uint32_t>(p.y)) *
                          0x9E3779B97F4A7C15ull ^
                      static_cast<std::uint32_t>(p.z) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 29;
    std::size_t mask = slots_.size() - 1, at = static_cast<std::size_t>(h) & mask;
    while (slots_[at].used && !(slots_[at].p == p)) at = (at + 1) & mask;
    return at;
  }
  void Grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    Reset(old.size());
    for (const Slot& s : old)
      if (s.used) insert(s.p);
  }
  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

// The points of c in the line's order, with no point twice (a later copy dropped),
// at most 1000 and at least one.
void Tidy(HackCase* c) {
  PointSet seen(c->size());
  HackCase out;
  for (const HackPoint& p : *c)
    if (InRange(p) && seen.insert(p) && out.size() < MaxPoints) out.push_back(p);
  if (out.empty()) out.push_back({0, 0, 0});
  *c = std::move(out);
}

void Shuffle(Draws& d, HackCase* c) {
  for (std::size_t i = c->size(); i > 1; --i)
    std::swap((*c)[i - 1], (*c)[static_cast<std::size_t>(d.Next() % i)]);
}

// A symmetric set about the doubled centre dc with pairs drawn within reach coordinates
// of the centre (and the centre itself as a point when odd), about n points in all.
HackCase Symmetric(Draws& d, std::size_t n, const HackPoint& dc, std::int32_t reach, bool odd) {
  HackCase c;
  PointSet seen(n);
  bool integral = dc.x % 2 == 0 && dc.y % 2 == 0 && dc.z % 2 == 0;
  if (odd && integral) {
    HackPoint centre{dc.x / 2, dc.y / 2, dc.z / 2};
    if (InRange(centre)) {
      c.push_back(centre);
      seen.insert(centre);
    }
  }
  for (int tries = 0; c.size() + 1 < n && tries < static_cast<int>(4 * n) + 40; ++tries) {
    HackPoint p;
    for (int k = 0; k < 3; ++k) {
      std::int64_t base = Get(dc, k) / 2;
      At(p, k) = static_cast<std::int32_t>(base + d.Between(-reach, reach));
    }
    HackPoint m = Mirror(dc, p);
    if (!InRange(p) || !InRange(m) || p == m || seen.count(p) || seen.count(m)) continue;
    seen.insert(p);
    seen.insert(m);
    c.push_back(p);
    c.push_back(m);
  }
  return c;
}

HackPoint RandomCentre(Draws& d, std::int32_t reach, bool halves) {
  HackPoint dc;
  for (int k = 0; k < 3; ++k) {
    std::int32_t v = static_cast<std::int32_t>(d.Between(-reach, reach));
    At(dc, k) = halves ? v : 2 * (v / 2);
  }
  return dc;
}

// One mutation of a (symmetric) case: the kinds of single fault a near miss has.
void Mutate(Draws& d, HackCase* c, const HackPoint& dc) {
  if (c->empty()) return;
  std::size_t i = static_cast<std::size_t>(d.Next() % c->size());
  HackPoint& p = (*c)[i];
  switch (d.Next() % 8) {
    case 0:  // one unit along one axis
      At(p, static_cast<int>(d.Next() % 3)) += d.Chance(50) ? 1 : -1;
      break;
    case 1: {  // its coordinates permuted
      std::array<std::int32_t, 3> v = {p.x, p.y, p.z};
      std::rotate(v.begin(), v.begin() + 1 + static_cast<int>(d.Next() % 2), v.end());
      if (d.Chance(50)) std::swap(v[0], v[1]);
      p = {v[0], v[1], v[2]};
      break;
    }
    case 2:  // one coordinate negated about the centre
    {
      int k = static_cast<int>(d.Next() % 3);
      At(p, k) = Get(dc, k) - Get(p, k);
      break;
    }
    case 3: {  // a coordinate exchanged with another point's
      std::size_t j = static_cast<std::size_t>(d.Next() % c->size());
      int k = static_cast<int>(d.Next() % 3);
      std::swap(At(p, k), At((*c)[j], k));
      break;
    }
    case 4: {  // a point added
      HackPoint q = p;
      At(q, static_cast<int>(d.Next() % 3)) += static_cast<std::int32_t>(d.Between(1, 3));
      c->insert(c->begin() + static_cast<std::ptrdiff_t>(d.Next() % (c->size() + 1)), q);
      break;
    }
    case 5:  // a point removed
      if (c->size() > 1) c->erase(c->begin() + static_cast<std::ptrdiff_t>(i));
      break;
    case 6: {  // the centre point moved (or added off the centre)
      bool found = false;
      for (HackPoint& q : *c)
        if (2 * q.x == dc.x && 2 * q.y == dc.y && 2 * q.z == dc.z) {
          At(q, static_cast<int>(d.Next() % 3)) += 1;
          found = true;
        }
      if (!found) c->push_back({dc.x / 2, dc.y / 2, dc.z / 2 + 1});
      break;
    }
    default: {  // two points moved against each other: the sum holds
      std::size_t j = static_cast<std::size_t>(d.Next() % c->size());
      int k = static_cast<int>(d.Next() % 3);
      At(p, k) += 1;
      At((*c)[j], k) -= 1;
      break;
    }
  }
}

// Sizes that start small and grow with the round: most cases tiny, some large.
std::size_t GrowingSize(Draws& d, std::uint64_t round) {
  std::size_t cap = round < 2 ? 8 : round < 6 ? 40 : round < 12 ? 200 : MaxPoints;
  std::uint64_t pick = d.Next() % 8;
  if (pick < 4) return static_cast<std::size_t>(d.Between(1, std::min<std::size_t>(cap, 10)));
  if (pick < 7) return static_cast<std::size_t>(d.Between(1, std::min<std::size_t>(cap, 60)));
  return static_cast<std::size_t>(d.Between(1, static_cast<std::int64_t>(cap)));
}

HackCase NearMiss(Draws& d, std::size_t n, std::int32_t centreReach, std::int32_t reach,
                  bool halves, unsigned mutatePercent) {
  HackPoint dc = RandomCentre(d, centreReach, halves);
  HackCase c = Symmetric(d, n, dc, reach, d.Chance(50));
  Shuffle(d, &c);
  if (d.Chance(mutatePercent)) Mutate(d, &c, dc);
  return c;
}

// tiny: n <= 8, coordinates in a small range; half symmetric sets with one fault.
void Tiny(Draws& d, std::uint64_t round, HackInput* in) {
  std::int32_t r = static_cast<std::int32_t>(1 + std::min<std::uint64_t>(round, 4));
  for (std::size_t t = 0; t < MaxCases; ++t) {
    std::size_t n = static_cast<std::size_t>(d.Between(1, 8));
    HackCase c;
    if (d.Chance(50)) {
      for (std::size_t i = 0; i < n; ++i)
        c.push_back({static_cast<std::int32_t>(d.Between(-r, r)),
                     static_cast<std::int32_t>(d.Between(-r, r)),
                     static_cast<std::int32_t>(d.Between(-r, r))});
    } else {
      c = NearMiss(d, n, r, r, true, 60);
    }
    in->cases.push_back(c);
  }
}

// near-miss: symmetric sets with one mutation, growing sizes and ranges.
void NearMisses(Draws& d, std::uint64_t round, HackInput* in) {
  for (std::size_t t = 0; t < MaxCases; ++t) {
    std::size_t n = GrowingSize(d, round);
    std::int32_t reach = d.Chance(50) ? 3 + static_cast<std::int32_t>(n) : 5000;
    in->cases.push_back(NearMiss(d, n, 2000, reach, true, 60));
  }
}

// origin: centres at and next to the origin, half-integer centres, zero coordinates.
void Origin(Draws& d, std::uint64_t round, HackInput* in) {
  for (std::size_t t = 0; t < MaxCases; ++t) {
    std::size_t n = std::min<std::size_t>(GrowingSize(d, round), 64);
    HackPoint dc = RandomCentre(d, 1, true);
    std::int32_t reach = static_cast<std::int32_t>(d.Between(1, 4 + static_cast<std::int64_t>(n)));
    HackCase c = Symmetric(d, n, dc, reach, d.Chance(50));
    for (HackPoint& p : c)  // zero coordinates, kept mirrored
      if (d.Chance(30)) {
        int k = static_cast<int>(d.Next() % 3);
        HackPoint m = Mirror(dc, p);
        for (HackPoint& q : c)
          if (q == m) At(q, k) = Get(dc, k);
        At(p, k) = 0;
      }
    Shuffle(d, &c);
    if (d.Chance(60)) Mutate(d, &c, dc);
    if (d.Chance(20)) {  // a near miss of the mirror through the origin itself
      c.clear();
      HackPoint p{static_cast<std::int32_t>(d.Between(-3, 3)),
                  static_cast<std::int32_t>(d.Between(-3, 3)), 0};
      c.push_back(p);
      c.push_back({-p.x, -p.y, d.Chance(50) ? 1 : 0});
      if (d.Chance(50)) c.push_back({0, 0, 0});
    }
    in->cases.push_back(c);
  }
}

// bounds: n = 1, 2, 999, 1000; coordinates at +-15000 and next to it; sums and squared
// distances past 16 and 32 bits; squared distances that tie in single precision.
void Bounds(Draws& d, std::uint64_t round, HackInput* in) {
  std::size_t cases = round < 2 ? 40 : 12;
  for (std::size_t t = 0; t < cases; ++t) {
    static const std::size_t sizes[] = {1, 2, 3, 4, 999, 1000};
    std::size_t n = sizes[d.Next() % (round < 2 ? 4 : 6)];
    HackPoint dc{0, 0, 0};
    std::uint64_t kind = d.Next() % 4;
    HackCase c;
    if (kind == 0) {  // the corners and their neighbours
      for (std::size_t i = 0; c.size() < n && i < 4 * n + 8; ++i) {
        HackPoint p;
        for (int k = 0; k < 3; ++k)
          At(p, k) =
              static_cast<std::int32_t>((d.Chance(50) ? 1 : -1) * (MaxCoord - d.Between(0, 2)));
        c.push_back(p);
        if (c.size() < n && d.Chance(70)) c.push_back(Mirror(dc, p));
      }
    } else if (kind == 1) {  // a centre off the origin, mirrors out to the bound
      dc = RandomCentre(d, 2 * MaxCoord - 4, true);
      c = Symmetric(d, n, dc, MaxCoord, n % 2 == 1);
    } else if (kind == 2) {  // all points far out on one side: sums past 16 and 32 bits
      std::int32_t s = d.Chance(50) ? 1 : -1;
      for (std::size_t i = 0; i < n; ++i)
        c.push_back({s * static_cast<std::int32_t>(MaxCoord - d.Between(0, 20)),
                     s * static_cast<std::int32_t>(MaxCoord - d.Between(0, 20)),
                     s * static_cast<std::int32_t>(MaxCoord - d.Between(0, 20))});
    } else {  // pairs whose squared distances differ by a little: ties in float
      std::int32_t a = static_cast<std::int32_t>(d.Between(14000, MaxCoord));
      std::int32_t b = static_cast<std::int32_t>(d.Between(14000, MaxCoord));
      std::int32_t z = static_cast<std::int32_t>(d.Between(14000, MaxCoord));
      HackPoint p{a, b, z}, q{b, a, z}, r{a - 1, b + 1, z}, s{a, b - 1, z};
      for (const HackPoint& x : {p, q, r, s}) {
        c.push_back(x);
        c.push_back(Mirror(dc, x));
      }
      Shuffle(d, &c);
    }
    if (d.Chance(50)) Mutate(d, &c, dc);
    in->cases.push_back(c);
  }
}

// long-lines: the longest lines (1000 points of six characters each coordinate), and
// long lines followed by others (a reader with a fixed buffer), T >= 2.
void LongLines(Draws& d, std::uint64_t round, HackInput* in) {
  std::size_t longs = 1 + static_cast<std::size_t>(round % 3);
  for (std::size_t t = 0; t < longs; ++t) {
    HackCase c;
    if (d.Chance(50)) {
      PointSet seen(MaxPoints);
      while (c.size() < MaxPoints) {
        HackPoint p{static_cast<std::int32_t>(-d.Between(10000, MaxCoord)),
                    static_cast<std::int32_t>(-d.Between(10000, MaxCoord)),
                    static_cast<std::int32_t>(-d.Between(10000, MaxCoord))};
        if (seen.insert(p)) c.push_back(p);
      }
    } else {  // symmetric about (-12500, ...): mirrors from -10000 to -15000
      HackPoint dc{-25000, -25000, -25000};
      c = Symmetric(d, MaxPoints, dc, 2500, false);
      Shuffle(d, &c);
      if (d.Chance(50)) Mutate(d, &c, dc);
    }
    in->cases.push_back(c);
  }
  std::size_t shorts = 1 + static_cast<std::size_t>(d.Next() % 20);
  for (std::size_t t = 0; t < shorts; ++t)
    in->cases.push_back(NearMiss(d, static_cast<std::size_t>(d.Between(1, 12)), 6, 6, true, 50));
}

// several: cases whose sizes fall and rise in one file (state left over from the case
// before), T from 2 to 100.
void Several(Draws& d, std::uint64_t round, HackInput* in) {
  std::size_t t = static_cast<std::size_t>(d.Between(2, round < 4 ? 10 : 100));
  std::size_t big = round < 4 ? 30 : 400;
  for (std::size_t i = 0; i < t; ++i) {
    std::size_t n = i % 2 == 0 ? static_cast<std::size_t>(d.Between(1, static_cast<int>(big)))
                               : static_cast<std::size_t>(d.Between(1, 6));
    in->cases.push_back(NearMiss(d, n, 40, 50, true, 50));
  }
}

// The shortest vectors (a, b, c) with a*r^2 + b*r + c = 0 modulo 2^bits (bits 64: no
// wrap for our sizes): a small 3-dimensional lattice, reduced by LLL.
std::vector<std::array<std::int64_t, 3>> KeyZeroVectors(std::int64_t r, int bits) {
  std::vector<std::array<std::int64_t, 3>> out;
  if (bits >= 64) {
    out.push_back({0, 1, -r});
    out.push_back({1, -r, 0});
    if (r * r <= 2 * MaxCoord) out.push_back({1, 0, -r * r});
    return out;
  }
  const std::int64_t m = std::int64_t{1} << bits;
  std::int64_t r2 = static_cast<std::int64_t>((static_cast<unsigned __int128>(r) * r) % m);
  std::array<std::array<std::int64_t, 3>, 3> b = {
      {{1, 0, (m - r2) % m}, {0, 1, (m - r % m) % m}, {0, 0, m}}};
  auto dot = [](const std::array<std::int64_t, 3>& u, const std::array<std::int64_t, 3>& v) {
    return static_cast<long double>(u[0]) * v[0] + static_cast<long double>(u[1]) * v[1] +
           static_cast<long double>(u[2]) * v[2];
  };
  for (int round = 0; round < 200; ++round) {
    bool changed = false;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        if (i == j) continue;
        long double nj = dot(b[j], b[j]);
        if (nj == 0) continue;
        long double mu = dot(b[i], b[j]) / nj;
        std::int64_t q = static_cast<std::int64_t>(std::llround(static_cast<double>(mu)));
        if (q == 0) continue;
        std::array<std::int64_t, 3> v = b[i];
        for (int k = 0; k < 3; ++k) v[k] -= q * b[j][k];
        if (dot(v, v) < dot(b[i], b[i])) {
          b[i] = v;
          changed = true;
        }
      }
    if (!changed) break;
  }
  for (const auto& v : b) out.push_back(v);
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j)
      for (int s : {1, -1}) {
        std::array<std::int64_t, 3> v;
        for (int k = 0; k < 3; ++k) v[k] = b[i][k] + s * b[j][k];
        out.push_back(v);
      }
  return out;
}

// A case that a packed key fooled by delta (in x, y, z) cannot tell from a symmetric
// one: extremes at the corners (so that the least and greatest points, the box and the
// centroid stay), a pair moved by +delta and another by -delta (or one alone).
bool KeyCase(Draws& d, const std::array<std::int64_t, 3>& delta, bool both, HackCase* c) {
  for (std::int64_t v : delta)
    if (v > 2 * MaxCoord || v < -2 * MaxCoord) return false;
  if (delta[0] == 0 && delta[1] == 0 && delta[2] == 0) return false;
  for (int tries = 0; tries < 20; ++tries) {
    HackPoint p, q;
    bool ok = true;
    for (int k = 0; k < 3; ++k) {
      std::int64_t dv = delta[static_cast<std::size_t>(k)];
      std::int64_t lo = -MaxCoord + 1 + std::max<std::int64_t>(0, -dv);
      std::int64_t hi = MaxCoord - 1 - std::max<std::int64_t>(0, dv);
      std::int64_t lo2 = -MaxCoord + 1 + std::max<std::int64_t>(0, dv);
      std::int64_t hi2 = MaxCoord - 1 - std::max<std::int64_t>(0, -dv);
      if (lo > hi || lo2 > hi2) {
        lo = std::max<std::int64_t>(-MaxCoord, -MaxCoord - dv);
        hi = std::min<std::int64_t>(MaxCoord, MaxCoord - dv);
        lo2 = std::max<std::int64_t>(-MaxCoord, -MaxCoord + dv);
        hi2 = std::min<std::int64_t>(MaxCoord, MaxCoord + dv);
        if (lo > hi || lo2 > hi2) {
          ok = false;
          break;
        }
      }
      std::int64_t span = std::min<std::int64_t>(hi - lo, 40);
      At(p, k) = static_cast<std::int32_t>(lo + d.Between(0, span) +
                                           (d.Chance(50) ? (hi - lo - span) : 0));
      At(q, k) =
          static_cast<std::int32_t>(lo2 + d.Between(0, std::min<std::int64_t>(hi2 - lo2, 40)));
    }
    if (!ok) return false;
    HackPoint e{-MaxCoord, -MaxCoord, -MaxCoord}, o{0, 0, 0};
    HackPoint moved{static_cast<std::int32_t>(p.x + delta[0]),
                    static_cast<std::int32_t>(p.y + delta[1]),
                    static_cast<std::int32_t>(p.z + delta[2])};
    HackCase k = {e, Mirror(o, e), moved, Mirror(o, p)};
    if (both) {
      k.push_back({static_cast<std::int32_t>(q.x - delta[0]),
                   static_cast<std::int32_t>(q.y - delta[1]),
                   static_cast<std::int32_t>(q.z - delta[2])});
      k.push_back(Mirror(o, q));
    }
    std::set<HackPoint> s(k.begin(), k.end());
    bool valid = s.size() == k.size();
    for (const HackPoint& x : k) valid = valid && InRange(x);
    if (!valid) continue;
    Shuffle(d, &k);
    *c = k;
    return true;
  }
  return false;
}

// The radixes contestants write first, then every one in turn.
std::int64_t RadixOf(std::uint64_t i) {
  static const std::int64_t named[] = {
      1000,  30001, 1001,   10000,  10007, 1009,  15000, 15001, 20000, 20001, 29989,   30000,
      100,   1024,  2048,   4096,   8192,  16384, 32768, 65536, 31,    37,    131,     1000003,
      10,    16,    32,     64,     128,   256,   512,   2,     3,     5,     7,       29999,
      30007, 30011, 100000, 100003, 40000, 50000, 60001, 65537, 99991, 12345, 1 << 20, 1};
  constexpr std::uint64_t count = sizeof named / sizeof named[0];
  if (i < count) return named[i];
  return static_cast<std::int64_t>(i - count + 2);  // 2, 3, ... on to 30000 and beyond
}

// packed-keys: for each radix r, in each of the six orders of the coordinates, keys
// x*r^2+y*r+z exact and wrapped at 32 bits, and projections on small directions (sums
// of per-coordinate values).
void PackedKeys(Draws& d, std::uint64_t round, HackInput* in) {
  static const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2},
                                   {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  for (std::uint64_t slot = 0; in->cases.size() < MaxCases && slot < 400; ++slot) {
    std::uint64_t item = round * 8 + slot / 12;  // 12 cases a radix: 6 orders, 2 widths
    std::int64_t r = RadixOf(item);
    int bits = slot % 2 == 0 ? 64 : 32;
    const int* order = orders[(slot / 2) % 6];
    auto vectors = KeyZeroVectors(r, bits);
    std::vector<HackCase> made;
    for (const auto& v : vectors) {
      std::array<std::int64_t, 3> delta{};
      for (int k = 0; k < 3; ++k)
        delta[static_cast<std::size_t>(order[k])] = v[static_cast<std::size_t>(k)];
      HackCase c;
      if (KeyCase(d, delta, d.Chance(70), &c)) {
        made.push_back(c);
        break;
      }
    }
    for (HackCase& c : made)
      if (in->cases.size() < MaxCases) in->cases.push_back(c);
  }
  // Directions a*x+b*y+c*z with small coefficients: a pair moved orthogonally to it.
  while (in->cases.size() < MaxCases) {
    std::int64_t a = d.Between(-3, 3), b = d.Between(-3, 3), c = d.Between(-3, 3);
    std::array<std::int64_t, 3> delta = {b, -a, 0};
    if (a == 0 && b == 0) delta = {c, 0, -a};
    if (delta[0] == 0 && delta[1] == 0 && delta[2] == 0) delta = {0, c, -b};
    HackCase k;
    if (KeyCase(d, delta, true, &k)) in->cases.push_back(k);
    if (d.Chance(5)) break;
  }
}

// random: independent points of any size, the plain baseline.
void Random(Draws& d, std::uint64_t round, HackInput* in) {
  for (std::size_t t = 0; t < MaxCases; ++t) {
    std::size_t n = GrowingSize(d, round);
    std::int32_t r = d.Chance(50) ? 2 + static_cast<std::int32_t>(round) : MaxCoord;
    HackCase c;
    for (std::size_t i = 0; i < n; ++i)
      c.push_back({static_cast<std::int32_t>(d.Between(-r, r)),
                   static_cast<std::int32_t>(d.Between(-r, r)),
                   static_cast<std::int32_t>(d.Between(-r, r))});
    in->cases.push_back(c);
  }
}

using Maker = void (*)(Draws&, std::uint64_t, HackInput*);

struct Entry {
  HackStrategy strategy;
  Maker make;
};

const Entry entries[] = {
    {{"tiny", "n <= 8, coordinates in a small range, half of them near misses"}, Tiny},
    {{"near-miss",
      "symmetric sets with one fault: a point moved by a unit, permuted, negated, two "
      "points' coordinates exchanged, a point added or removed, the centre moved, two "
      "points moved against each other"},
     NearMisses},
    {{"origin", "centres at and next to the origin, half-integer centres, zero coordinates"},
     Origin},
    {{"bounds",
      "n = 1, 2, 999, 1000; coordinates +-15000 and their neighbours; sums and squared "
      "distances past 16 and 32 bits; squared distances within rounding of each other"},
     Bounds},
    {{"packed-keys",
      "keys x*r^2+y*r+z in every order of the coordinates, exact and wrapped at 32 bits, "
      "for the radixes contestants write and then every radix in turn; projections on "
      "small directions"},
     PackedKeys},
    {{"long-lines",
      "the longest lines (20,999 characters) followed by short ones, in files of T >= 2"},
     LongLines},
    {{"several", "cases of falling and rising sizes in one file: state left from a case before"},
     Several},
    {{"random", "independent points, any size, small and full ranges"}, Random},
};

}  // namespace

std::string HackInputText(const HackInput& input) {
  std::string text;
  text.reserve(8 + 21 * HackPointCount(input) + 2 * input.cases.size());
  char number[16];
  auto put = [&](std::int64_t v) {
    text.append(number, std::to_chars(number, number + sizeof number, v).ptr);
  };
  put(static_cast<std::int64_t>(input.cases.size()));
  text += "\r\n";
  for (const HackCase& c : input.cases) {
    for (std::size_t i = 0; i < c.size(); ++i) {
      if (i > 0) text += ' ';
      put(c[i].x);
      text += ' ';
      put(c[i].y);
      text += ' ';
      put(c[i].z);
    }
    text += "\r\n";
  }
  return text;
}

std::vector<bool> HackAnswers(const HackInput& input) {
  std::vector<bool> answers;
  std::vector<std::int32_t> coords;
  for (const HackCase& c : input.cases) {
    coords.clear();
    for (const HackPoint& p : c) coords.insert(coords.end(), {p.x, p.y, p.z});
    answers.push_back(IsSymmetric(coords.data(), static_cast<std::uint32_t>(c.size())));
  }
  return answers;
}

std::string HackAnswerText(const std::vector<bool>& answers) {
  std::string text;
  for (bool a : answers) text += a ? "YES\r\n" : "NO\r\n";
  return text;
}

std::size_t HackPointCount(const HackInput& input) {
  std::size_t n = 0;
  for (const HackCase& c : input.cases) n += c.size();
  return n;
}

const std::vector<HackStrategy>& HackStrategies() {
  static const std::vector<HackStrategy> list = [] {
    std::vector<HackStrategy> l;
    for (const Entry& e : entries) l.push_back(e.strategy);
    return l;
  }();
  return list;
}

HackInput HackCandidate(std::uint64_t seed, std::uint64_t index, std::size_t* strategy) {
  const std::uint64_t count = sizeof entries / sizeof entries[0];
  *strategy = static_cast<std::size_t>(index % count);
  std::uint64_t round = index / count;
  Draws d(Mix(Mix(seed, *strategy), round));
  HackInput in;
  entries[*strategy].make(d, round, &in);
  for (HackCase& c : in.cases) Tidy(&c);
  if (in.cases.empty()) in.cases.push_back({{0, 0, 0}});
  if (in.cases.size() > MaxCases) in.cases.resize(MaxCases);
  return in;
}

}  // namespace nolpkit
