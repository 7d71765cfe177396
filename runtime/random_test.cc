#include "runtime/random.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/platform.h"
#include "runtime/processor.h"

namespace {

constexpr uint32_t ProgramSeed = 24102003;

// A source as at launch, with `seed` just assigned.
RandomState Seeded(uint32_t seed) {
  return {seed, 0, true, 0, 0};
}

bool SameState(const RandomState& a, const RandomState& b) {
  return a.seed == b.seed && a.lastSeed == b.lastSeed && a.reseedPending == b.reseedPending &&
         a.seedB == b.seedB && a.seedC == b.seedC;
}

// ---- The integer streams ----

// The integer stream from 101931 (what 24102003 reduces to), in step: the eight steps
// a nested reseed of 24102003 takes, seed after each and result.
TEST(RandomTest, IntegerStepsFromTheReducedProgramSeed) {
  struct Step {
    uint32_t seed;
    uint32_t result;
  };
  const Step steps[8] = {{727833, 12833}, {376154, 51154}, {401565, 11565}, {761668, 46668},
                         {143382, 13382}, {95805, 30805},  {614103, 29103}, {873956, 28956}};
  RandomState state = {101931, 101931, false, 0, 0};
  for (const Step& step : steps) {
    EXPECT_EQ(RawDrawOn(state, 65000), step.result);
    EXPECT_EQ(state.seed, step.seed);
    EXPECT_EQ(state.lastSeed, step.seed);
  }
}

// The reseed as the reseed test hands it over (flag cleared, lastSeed set): a seed of
// 1000003 or more nests and takes eight steps, a smaller one four; a seed with the top
// bit set is reduced as unsigned (2147483648 mod 1000003 = 477207).
TEST(RandomTest, ReseedStates) {
  struct Case {
    uint32_t seed;
    RandomState after;
  };
  const Case cases[] = {
      {ProgramSeed, {873956, 873956, false, 24953, 176127}},
      {101931, {761668, 761668, false, 47248, 220515}},
      {0x80000000u, {508756, 508756, false, 171535, 122780}},
  };
  for (const Case& c : cases) {
    RandomState state = {c.seed, c.seed, false, 0, 0};
    ReseedOn(state);
    EXPECT_TRUE(SameState(state, c.after)) << c.seed;
  }
}

TEST(RandomTest, RawDrawOfZeroStepsAndGivesZero) {
  RandomState state = {101931, 101931, false, 0, 0};
  EXPECT_EQ(RawDrawOn(state, 0), 0u);
  EXPECT_EQ(state.seed, 727833u);
  EXPECT_EQ(state.lastSeed, 727833u);
}

// ---- The draws, in every form the build has ----

struct RandomForm {
  const char* name;
  ExtendedReal (*real)(RandomState& state);
  int32_t (*below)(RandomState& state, int32_t l);
  bool fisttp;  // x87 form: truncate with fisttp rather than a control-word switch
};

void PrintTo(const RandomForm& form, std::ostream* out) {
  *out << form.name;
}

#if NOLP_X87
ExtendedReal RealBitsX87(RandomState& state) {
  return ExtendedOfLongDouble(RandomRealX87(state));
}
#endif

const RandomForm forms[] = {
    {"Exact", RandomRealExact, RandomBelowExact, false},
    // The draw as the program makes it (the real draw has no other path).
    {"ProgramPath", RandomRealExact, RandomBelowOn, false},
#if NOLP_X87
    {"X87Fisttp", RealBitsX87, RandomBelowX87, true},
    {"X87ControlWord", RealBitsX87, RandomBelowX87, false},
#endif
};

class RandomFormTest : public testing::TestWithParam<RandomForm> {
 protected:
  void SetUp() override {
    SysLoadFloatSetting();
#if NOLP_X87
    usedFisttp = randomUsesFisttp;
    if (GetParam().fisttp && !ProcessorHas(Feature::sse3))
      GTEST_SKIP() << "no fisttp on this processor";
    randomUsesFisttp = GetParam().fisttp;
#endif
  }
  void TearDown() override {
#if NOLP_X87
    randomUsesFisttp = usedFisttp;
#endif
  }
  bool usedFisttp = false;
};

TEST_P(RandomFormTest, FirstRealOfTheProgramSeed) {
  RandomState state = Seeded(ProgramSeed);
  ExtendedReal x = GetParam().real(state);
  EXPECT_EQ(x.significand, 12260653589580674829u);
  EXPECT_EQ(x.exponent, -64);
  EXPECT_TRUE(SameState(state, {2536, 2536, false, 114044, 359288}));
}

// Ten draws from the program seed, and for the same states the negatives with −51.
TEST_P(RandomFormTest, TenBelow51AndTheirNegatives) {
  const int32_t expected[10] = {33, 32, 27, 47, 9, 21, 12, 8, 25, 14};
  for (int32_t sign : {1, -1}) {
    RandomState state = Seeded(ProgramSeed);
    for (int32_t value : expected) EXPECT_EQ(GetParam().below(state, sign * 51), sign * value);
  }
}

TEST_P(RandomFormTest, FirstTwoProgramDraws) {
  RandomState state = Seeded(ProgramSeed);
  EXPECT_EQ(GetParam().below(state, 51), 33);
  EXPECT_EQ(GetParam().below(state, 981), 629);
}

// Assigning the program seed again starts its sequence over; assigning the value
// `seed` already holds goes unnoticed (the sequence goes on as if nothing happened).
TEST_P(RandomFormTest, Reassigning) {
  const int32_t expected[4] = {33, 32, 27, 47};
  RandomState state = Seeded(ProgramSeed);
  RandomState untouched = state;
  for (int i = 0; i < 37; i++) {
    GetParam().below(state, 20001);
    GetParam().below(untouched, 20001);
    state.seed = state.seed;  // the same value: nothing changes
  }
  EXPECT_TRUE(SameState(state, untouched));
  state.seed = ProgramSeed;
  for (int32_t value : expected) EXPECT_EQ(GetParam().below(state, 51), value);
}

// A top-bit seed and a seed of the same unsigned residue nest alike, so they make the
// same sequence; a signed reduction would part them.
TEST_P(RandomFormTest, TopBitSeedReducesUnsigned) {
  RandomState topBit = Seeded(0x80000000u);
  RandomState sameResidue = Seeded(0x80000000u % 1000003 + 1000003);
  for (int i = 0; i < 100; i++) {
    ExtendedReal a = GetParam().real(topBit);
    ExtendedReal b = GetParam().real(sameResidue);
    ASSERT_TRUE(a.significand == b.significand && a.exponent == b.exponent) << i;
  }
  EXPECT_TRUE(SameState(topBit, sameResidue));
}

// The third draw of the program seed times 1656573710 lies just below 884103647, by
// less than half a unit of the rounded product: rounded first, it truncates to that
// integer; truncating the exact product would give one less. Random bounds almost
// never meet such a case.
TEST_P(RandomFormTest, ProductRoundsBeforeTruncation) {
  for (int32_t sign : {1, -1}) {
    RandomState state = Seeded(ProgramSeed);
    GetParam().below(state, 51);
    GetParam().below(state, 51);
    EXPECT_EQ(GetParam().below(state, sign * 1656573710), sign * 884103647);
  }
}

TEST_P(RandomFormTest, BelowOneAndZeroAreZero) {
  RandomState state = Seeded(ProgramSeed);
  for (int i = 0; i < 1000; i++) {
    ASSERT_EQ(GetParam().below(state, 1), 0);
    ASSERT_EQ(GetParam().below(state, 0), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, RandomFormTest, testing::ValuesIn(forms),
                         [](const testing::TestParamInfo<RandomForm>& info) {
                           return std::string(info.param.name);
                         });

// ---- The program-wide source ----

// Launch values, then the program's seeding and first two draws, counted.
TEST(RandomTest, ProgramWideSource) {
  SysLoadFloatSetting();
  EXPECT_TRUE(SameState(randomState, {0, 0, true, 0, 0}));
  uint64_t drawsBefore = randomDraws;
  randomState.seed = ProgramSeed;
  EXPECT_EQ(RandomBelow(51), 33);
  EXPECT_EQ(RandomBelow(981), 629);
  EXPECT_EQ(randomDraws, drawsBefore + 2);
  randomState.seed = ProgramSeed;
  RandomRealValue x = RandomReal();
#if NOLP_X87
  EXPECT_EQ(x, 12260653589580674829.0L / 18446744073709551616.0L);
#else
  EXPECT_EQ(x.significand, 12260653589580674829u);
  EXPECT_EQ(x.exponent, -64);
#endif
  EXPECT_EQ(randomDraws, drawsBefore + 3);
}

// A run of draws makes the draws RandomBelow makes and leaves the source as it would:
// from a fresh seed (the run reseeds as it is taken, as its first draw would), with the bounds of
// the case writers, a negative one, and bounds of 2^29 and more, whose draws the fractions always
// decline.
TEST(RandomTest, RunOfDrawsDrawsAsTheSourceDoes) {
  SysLoadFloatSetting();
  const int32_t bounds[] = {10001, 20001, 51, -981, 1 << 29, 2147483647, 0, 1};
  for (uint32_t seed : {ProgramSeed, 1000003u, 4294967295u}) {
    randomState.seed = seed;
    randomState.reseedPending = true;
    std::vector<int32_t> direct;
    for (int32_t k = 0; k < 4000; ++k) direct.push_back(RandomBelow(bounds[k % 8]));
    const RandomState after = randomState;
    const uint64_t drawsAfter = randomDraws;

    randomState.seed = seed;
    randomState.reseedPending = true;
    DrawRun run = TakeDraws();
    std::vector<int32_t> fromRun;
    for (int32_t k = 0; k < 4000; ++k) fromRun.push_back(DrawBelow(run, bounds[k % 8]));
    GiveBackDraws(run);
    EXPECT_EQ(fromRun, direct) << seed;
    EXPECT_TRUE(SameState(randomState, after)) << seed;
    EXPECT_EQ(randomDraws, drawsAfter + 4000) << seed;
  }
}

// ---- The two forms side by side ----

#if NOLP_X87
// The control word is the launch's again after every draw, and a real draw leaves no
// exception flag standing but inexact, which every division sets; the draw that
// truncates through the control word clears that one too. (The word reads back with
// bit 6 set: that bit is reserved and reads as 1.)
TEST(RandomX87Test, LeavesTheFloatSettingAsFound) {
  bool usedFisttp = randomUsesFisttp;
  for (bool fisttp : {ProcessorHas(Feature::sse3), false}) {
    SysLoadFloatSetting();
    randomUsesFisttp = fisttp;
    RandomState state = Seeded(ProgramSeed);
    uint16_t launch = 0, control = 0, status = 0;
    asm volatile("fnstcw %0" : "=m"(launch));
    ASSERT_EQ(launch & ~0x40, 0x1332);
    RandomRealX87(state);
    asm volatile("fnstcw %0\n\tfnstsw %1" : "=m"(control), "=m"(status));
    EXPECT_EQ(control, launch) << fisttp;
    EXPECT_EQ(status & (fisttp ? 0x5F : 0x7F), 0) << fisttp;
    RandomBelowX87(state, -20001);
    asm volatile("fnstcw %0" : "=m"(control));
    EXPECT_EQ(control, launch) << fisttp;
  }
  randomUsesFisttp = usedFisttp;
}

// A flag other than inexact standing before a draw (here underflow and denormal,
// masked under the setting) is cleared by the draw's fractional part.
TEST(RandomX87Test, ClearsAStandingFlagOtherThanInexact) {
  bool usedFisttp = randomUsesFisttp;
  for (bool fisttp : {ProcessorHas(Feature::sse3), false}) {
    SysLoadFloatSetting();
    randomUsesFisttp = fisttp;
    volatile long double tiny = 1e-4940L;
    volatile long double product = tiny * tiny;
    (void)product;
    uint16_t status = 0;
    asm volatile("fnstsw %0" : "=m"(status));
    ASSERT_NE(status & 0x12, 0) << fisttp;
    RandomState state = Seeded(ProgramSeed);
    RandomRealX87(state);
    asm volatile("fnstsw %0" : "=m"(status));
    EXPECT_EQ(status & 0x7F, 0) << fisttp;
  }
  randomUsesFisttp = usedFisttp;
}
#endif

// Ten million draws through both forms (and a smaller share with the control-word
// truncation, which is slow), over the program's bounds, awkward ones and pseudo-random
// ones, from small seeds, nesting seeds and top-bit seeds: every real (drawn on a copy
// of the state) and every result the same, and both sources in the same state after.
TEST(RandomX87Test, FormsAgree) {
#if !NOLP_X87
  GTEST_SKIP() << "no x87 unit to compare the emulation with";
#else
  SysLoadFloatSetting();
  const uint32_t seeds[] = {0, 1, 101931, ProgramSeed, 1000002, 1000003, 0x80000000u, 0xFFFFFFFFu};
  int32_t bounds[64];
  int boundCount = 0;
  for (int32_t k = 1; k <= 48; k++) bounds[boundCount++] = 1001 - 20 * k;
  const int32_t awkward[] = {51,     10001,      20001,       1,         0, -1,     -51,
                             -20001, 2147483647, -2147483647, INT32_MIN, 3, 1 << 30};
  for (int32_t l : awkward) bounds[boundCount++] = l;
  const int randomBound = boundCount++;  // this slot takes a pseudo-random bound

  struct Pass {
    bool fisttp;
    int drawsPerSeed;
  };
  const Pass passes[] = {{true, 1250000}, {false, 50000}};
  bool usedFisttp = randomUsesFisttp;
  uint64_t mixer = 0x9E3779B97F4A7C15u;
  int64_t draws = 0, mismatches = 0, outOfRange = 0;
  for (const Pass& pass : passes) {
    if (pass.fisttp && !ProcessorHas(Feature::sse3)) continue;
    randomUsesFisttp = pass.fisttp;
    for (uint32_t seed : seeds) {
      RandomState x87 = Seeded(seed);
      RandomState exact = Seeded(seed);
      for (int i = 0; i < pass.drawsPerSeed; i++) {
        int32_t l = bounds[i % boundCount];
        if (i % boundCount == randomBound) {
          mixer ^= mixer << 13;
          mixer ^= mixer >> 7;
          mixer ^= mixer << 17;
          l = int32_t(uint32_t(mixer));
        }
        RandomState x87Copy = x87, exactCopy = exact;
        ExtendedReal a = ExtendedOfLongDouble(RandomRealX87(x87Copy));
        ExtendedReal b = RandomRealExact(exactCopy);
        int32_t p = RandomBelowX87(x87, l);
        int32_t q = RandomBelowExact(exact, l);
        if (a.significand != b.significand || a.exponent != b.exponent || p != q) {
          if (mismatches++ == 0) {
            ADD_FAILURE() << "seed " << seed << " draw " << i << " l " << l << " fisttp "
                          << pass.fisttp;
          }
        }
        if (l > 0 ? (p < 0 || p >= l) : l < 0 ? (p > 0 || p <= l) : p != 0) outOfRange++;
      }
      EXPECT_TRUE(SameState(x87, exact)) << seed;
      draws += pass.drawsPerSeed;
    }
  }
  randomUsesFisttp = usedFisttp;
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(outOfRange, 0);
  EXPECT_GE(draws, ProcessorHas(Feature::sse3) ? 10000000 : 0);
#endif
}

// ---- The stream steps and the draw through the steps' fractions ----

// Every state a step can meet, in each stream, stepped as the remainder of the
// product.
TEST(RandomTest, StepsByMultiplication) {
  for (uint32_t s = 0; s < 1000003; ++s) {
    ASSERT_EQ(StepOfFraction<500009>(StepFraction<706, 500009>(s)), ((s + 1) * 706) % 500009) << s;
    ASSERT_EQ(StepOfFraction<600011>(StepFraction<774, 600011>(s)), ((s + 1) * 774) % 600011) << s;
    ASSERT_EQ(StepOfFraction<765241>(StepFraction<871, 765241>(s)), ((s + 1) * 871) % 765241) << s;
  }
}

using Wide = unsigned __int128;

constexpr uint64_t ModulusA = 500009, ModulusB = 600011, ModulusC = 765241;
constexpr uint64_t Denominator = ModulusA * ModulusB * ModulusC;

uint64_t MulMod(uint64_t a, uint64_t b, uint64_t m) {
  return static_cast<uint64_t>(static_cast<Wide>(a) * b % m);
}

// x^-1 mod m, for x and m without a common divisor.
uint64_t InverseMod(uint64_t x, uint64_t m) {
  __int128 r0 = m, r1 = x % m, t0 = 0, t1 = 1;
  while (r1 != 0) {
    __int128 q = r0 / r1;
    __int128 r2 = r0 - q * r1, t2 = t0 - q * t1;
    r0 = r1, r1 = r2, t0 = t1, t1 = t2;
  }
  return static_cast<uint64_t>(t0 < 0 ? t0 + m : t0);
}

// The state before a step of multiplier `factor` that the step takes to `after`.
uint32_t StateBefore(uint64_t after, uint64_t factor, uint64_t modulus) {
  return static_cast<uint32_t>((MulMod(after, InverseMod(factor, modulus), modulus) + modulus - 1) %
                               modulus);
}

// The states, before their step, whose stepped states' exact fractional part times
// |l| leaves the remainder `target` modulo D = ABC: N mod D = target × |l|^-1, each
// stepped state from N by its own modulus, and the state before it from that.
RandomState StatesForRemainder(uint64_t target, int32_t l) {
  const uint64_t a = ModulusA, b = ModulusB, c = ModulusC, d = Denominator;
  const uint64_t magnitude = l < 0 ? 0 - static_cast<uint64_t>(int64_t{l}) : uint64_t(l);
  const uint64_t n = MulMod(target, InverseMod(magnitude % d, d), d);
  RandomState state = {};
  state.seed = StateBefore(MulMod(n % a, InverseMod(b * c % a, a), a), 706, a);
  state.lastSeed = state.seed;
  state.seedB = StateBefore(MulMod(n % b, InverseMod(a * c % b, b), b), 774, b);
  state.seedC = StateBefore(MulMod(n % c, InverseMod(a * b % c, c), c), 871, c);
  return state;
}

// Wherever the fractions give a result it is the rounded arithmetic's, in both forms;
// they decline only next to a whole number, and for bounds of 2^29 or more. Over
// pseudo-random states they nearly always answer. Next to 0 and D they must decline,
// and there the rounded arithmetic does give other results than the exact fraction
// in places.
TEST(RandomTest, FractionsAgreeWithTheArithmetic) {
  SysLoadFloatSetting();
  const int32_t bounds[] = {51,      981,        41,     10001,       20001,     1,  3,
                            1 << 30, 2147483647, -20001, -2147483647, INT32_MIN, -51};
  auto arithmetic = [](const RandomState& state, int32_t l) {
    int32_t exact = BelowOfStatesExact(state, l);
#if NOLP_X87
    EXPECT_EQ(BelowOfStatesX87(state, l), exact) << state.seed << " " << l;
#endif
    return exact;
  };
  auto huge = [](int32_t l) { return l >= (1 << 29) || l <= -(1 << 29); };
  int64_t answered = 0, declinedSmall = 0, declinedHuge = 0, huges = 0, differing = 0;
  uint64_t mixer = 0x9E3779B97F4A7C15u;
  for (int i = 0; i < 300000; ++i) {
    mixer ^= mixer << 13;
    mixer ^= mixer >> 7;
    mixer ^= mixer << 17;
    RandomState state = {uint32_t(mixer % 500009), 0, false, uint32_t((mixer >> 20) % 600011),
                         uint32_t((mixer >> 40) % 765241)};
    state.lastSeed = state.seed;
    const uint64_t fractions = StepStreams(state);
    const int32_t l = bounds[i % 13];
    huges += huge(l);
    int32_t result = 0;
    if (BelowByFractions(fractions, l, result)) {
      ++answered;
      ASSERT_EQ(result, arithmetic(state, l)) << state.seed << " " << l;
    } else {
      ++(huge(l) ? declinedHuge : declinedSmall);
    }
  }
  EXPECT_LE(declinedSmall, 3);
  EXPECT_EQ(declinedHuge, huges);
  // Next to a whole number: remainders from 0 and from D up to where the fractions'
  // own error reaches ((|l| + 1) D × 2^-30), and just past that.
  int64_t answeredNear = 0;
  for (int32_t l : bounds) {
    const uint64_t magnitude = l < 0 ? 0 - static_cast<uint64_t>(int64_t{l}) : uint64_t(l);
    const uint64_t margin =
        static_cast<uint64_t>((static_cast<Wide>(11 * magnitude) * Denominator) >> 64) + 1;
    const uint64_t reach = (magnitude + 1) * (Denominator >> 30) + 1000;
    for (uint64_t distance = 0; distance < reach + 300; ++distance) {
      if (distance == 300 && reach > 600) distance = reach - 300;
      if (distance >= Denominator / 2) break;
      for (bool fromTop : {false, true}) {
        const uint64_t target = fromTop ? Denominator - 1 - distance : distance;
        RandomState state = StatesForRemainder(target, l);
        const uint64_t fractions = StepStreams(state);
        const uint64_t n =
            (state.seed * (ModulusB * ModulusC) + state.seedB * (ModulusA * ModulusC) +
             state.seedC * (ModulusA * ModulusB)) %
            Denominator;
        ASSERT_EQ(MulMod(n, magnitude, Denominator), target) << l;
        const int32_t expected = arithmetic(state, l);
        int32_t result = 0;
        const uint64_t away = fromTop ? distance + 1 : distance;  // from 0 or from D
        if (BelowByFractions(fractions, l, result)) {
          ASSERT_GE(away, margin) << l << " " << target;
          ASSERT_EQ(result, expected) << l << " " << target;
          ++answeredNear;
        } else {
          ASSERT_TRUE(away < reach || huge(l)) << l << " " << target;
          const int64_t floorOfExact =
              static_cast<int64_t>(static_cast<Wide>(n) * magnitude / Denominator);
          if ((l < 0 ? -floorOfExact : floorOfExact) != expected) ++differing;
        }
      }
    }
  }
  EXPECT_GT(answeredNear, 0);
  EXPECT_GT(answered, 0);
  EXPECT_GT(differing, 0);
}

// The shifted test of a fixed bound answers where BelowByFractions answers, with its
// result: at every sum where one of the comparisons turns (the product's low word at
// l D and at 2^64 - 11 l, two either side), around the shift D itself and at the ends,
// and over pseudo-random sums.
template <int32_t L>
void ShiftedAgreesWithTheFractions() {
  const uint64_t l = L, shift = ShiftedBelow<L>::shift;
  uint64_t inverse = l;  // l^-1 modulo 2^64 (l is odd), by Newton's steps
  for (int i = 0; i < 6; ++i) inverse *= 2 - l * inverse;
  std::vector<uint64_t> sums = {0, 1, ~uint64_t{0}};
  for (uint64_t d = 0; d <= 4; ++d) {
    sums.push_back((l * shift + d - 2) * inverse);   // low word of L l at l D
    sums.push_back((0 - 11 * l + d - 2) * inverse);  // and at 2^64 - 11 l
    sums.push_back(shift + d - 2);                   // L next to D
  }
  uint64_t mixer = 0x2545F4914F6CDD1Du;
  for (int i = 0; i < 100000; ++i) {
    mixer ^= mixer << 13;
    mixer ^= mixer >> 7;
    mixer ^= mixer << 17;
    sums.push_back(mixer);
  }
  int64_t declined = 0;
  for (const uint64_t sum : sums) {
    int32_t expected = -1, result = -2;
    const bool answers = BelowByFractions(sum, L, expected);
    ASSERT_EQ(BelowByShiftedFractions<L>(sum, result), answers) << L << " " << sum;
    if (answers) {
      ASSERT_EQ(result, expected) << L << " " << sum;
    }
    declined += !answers;
  }
  EXPECT_GE(declined, 6) << L;  // at least the sums next to the turns that decline
}

TEST(RandomTest, ShiftedTestAgreesWithTheFractions) {
  ShiftedAgreesWithTheFractions<1>();
  ShiftedAgreesWithTheFractions<51>();
  ShiftedAgreesWithTheFractions<981>();
  ShiftedAgreesWithTheFractions<10001>();
  ShiftedAgreesWithTheFractions<20001>();
  ShiftedAgreesWithTheFractions<(1 << 29) - 1>();
}

}  // namespace
