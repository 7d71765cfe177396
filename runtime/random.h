// The pseudo-random source: the program's only randomness. Three congruential
// streams (moduli 500009, 600011, 765241) are stepped once per draw, each state is
// divided by its modulus in extended precision (64-bit significand, rounding to
// nearest, ties to even), the three quotients are summed and the fractional part of
// the sum is the draw. A fourth, integer stream (modulus 1000003) only derives the
// second and third states from the seed. The source notices a new seed by comparing
// `seed` with the value it left there itself, so assigning `seed` is the whole
// seeding interface.
//
// Every rounding shows in the written test set, so the extended arithmetic exists in
// two forms that give the same bits: the x87 unit's own (NOLP_X87 1, x86 only) and an
// exact integer emulation (every other processor, and x86 built with
// NOLP_PORTABLE_FLOAT). The program-wide operations use the first where it exists.
// Nothing here fails, allocates or reports anything.
#pragma once

#include <stdint.h>

#ifndef NOLP_X87
#error "NOLP_X87 comes from the build (the nolp_runtime library defines it)"
#endif

struct RandomState {
  uint32_t seed;       // first stream; during a reseed the integer stream; assigned to seed
  uint32_t lastSeed;   // `seed` as the source last left it, or the value it last reseeded from
  bool reseedPending;  // forces a reseed at the next draw, whatever `seed` holds
  uint32_t seedB;      // second stream, below 600011 after a draw
  uint32_t seedC;      // third stream, below 765241 after a draw
};

// The program-wide source; at launch seed 0, lastSeed 0, reseedPending true, seedB 0,
// seedC 0.
extern RandomState randomState;

// How many draws (`RandomReal`, also those made by `RandomBelow`) the program-wide
// source has made.
extern uint64_t randomDraws;

// An extended real as the emulation carries it: significand × 2^exponent, the
// significand with its top bit set, or 0 (then the exponent is 0 too).
struct ExtendedReal {
  uint64_t significand;
  int32_t exponent;
};

#if NOLP_X87
using RandomRealValue = long double;  // the x87 extended format
#else
using RandomRealValue = ExtendedReal;
#endif

// A draw from 0 up to, never reaching, 1. Counts in `randomDraws`.
RandomRealValue RandomReal();

// The integer part, truncated toward zero, of `RandomReal()` × l: from 0 to l − 1 for
// l ≥ 1, 0 for l = 0, from l + 1 to 0 for l < 0. Counts in `randomDraws`. Inline
// (below).
inline int32_t RandomBelow(int32_t l);

// One step of the integer stream, then `seed` mod l (0 when l is 0). Used by
// `Reseed`; does the reseed test first like every draw.
uint32_t RawDraw(uint32_t l);

// Reduces `seed` below 1000003 and derives `seedB` and `seedC` from four integer
// steps. Run by the reseed test: a seed of 1000003 or more makes the first of those
// steps reseed once more from the reduced seed, so it takes eight steps in all.
void Reseed();

// ---- The same operations on an explicit state, in both forms, for tests ----
// These neither read nor change `randomState` and `randomDraws`.

uint32_t RawDrawOn(RandomState& state, uint32_t l);
void ReseedOn(RandomState& state);

// RandomBelow for the states as they stand (stepped already), through the extended
// arithmetic of this build: the x87 form where the build has it, else the exact
// emulation. Out of line, as the draws only need it where the steps' fractions
// decline.
int32_t BelowOfStates(const RandomState& state, int32_t l);

// The exact integer emulation; exists on every processor.
ExtendedReal RandomRealExact(RandomState& state);
int32_t RandomBelowExact(RandomState& state, int32_t l);
// The same for the states as they stand, without a step.
int32_t BelowOfStatesExact(const RandomState& state, int32_t l);

#if NOLP_X87
// The x87 form; runs under the control word the launch loads (0x1332).
long double RandomRealX87(RandomState& state);
int32_t RandomBelowX87(RandomState& state, int32_t l);
// The same for the states as they stand, without a step.
int32_t BelowOfStatesX87(const RandomState& state, int32_t l);

// True when the draws truncate with `fisttp`, set before `main` where the processor
// has SSE3 (FormsTake of processor.h); otherwise truncation switches the control
// word to rounding toward zero. Tests clear it to run the second way.
extern bool randomUsesFisttp;

// The significand and exponent of a finite, non-negative x87 extended real.
ExtendedReal ExtendedOfLongDouble(long double x);
#endif

// ---- The draw inline ----
// The case writers draw 7.1 million times a run, three draws a point, in loops that
// do nothing else. Inline there, a draw costs no call, and the work of one draw
// overlaps the next: only the three stream steps lead from one draw to the next.

// A new seed is one that differs from what the source last left in `seed`; the flag
// forces the first reseed even when the seed assigned equals that value.
// The reseed works on a copy, so that a state held in registers (a run of draws,
// below) is not sent to memory for the sake of this rare call.
inline void ReseedTest(RandomState& state) {
  if (__builtin_expect(state.reseedPending || state.seed != state.lastSeed, 0)) {
    RandomState reseeded = state;
    reseeded.reseedPending = false;
    reseeded.lastSeed = reseeded.seed;
    ReseedOn(reseeded);
    state = reseeded;
  }
}

// One step of a stream, ((s + 1) × A) mod M, for (s + 1) × A below 2^32, as two
// multiplications. For such an x and c = ceil(2^64 / M) = (2^64 + r) / M, 1 <= r <= M,
//   c x = 2^64 (x div M) + 2^64 (x mod M) / M + r x / M,
// and the last two terms add up to a whole number below 2^64. So the low 64 bits of
// c x, the step's fraction f, are 2^64 (x mod M) / M + r x / M: f / 2^64 is the
// fraction (x mod M) / M plus less than 2^-32, and f M div 2^64 is x mod M (Lemire,
// Kaser and Kurz, "Faster remainder by direct computation", 2019). A is taken into c,
// as c (s + 1) A mod 2^64 is c x mod 2^64. The product and a remainder by a constant
// are otherwise three multiplications, and the processor's one multiplier is what a
// draw waits for most.
template <uint32_t A, uint32_t M>
inline constexpr uint64_t stepFactor = (~uint64_t{0} / M + 1) * A;  // c A

template <uint32_t A, uint32_t M>
[[gnu::always_inline]] inline uint64_t StepFraction(uint32_t s) {
  return stepFactor<A, M> * (uint64_t{s} + 1);
}

template <uint32_t M>
[[gnu::always_inline]] inline uint32_t StepOfFraction(uint64_t fraction) {
  return static_cast<uint32_t>((static_cast<unsigned __int128>(fraction) * M) >> 64);
}

// The three real streams, in the order they are stepped.
inline constexpr uint32_t streamMultipliers[3] = {706, 774, 871};
inline constexpr uint32_t streamModuli[3] = {500009, 600011, 765241};

// The integer part of a draw: the reseed test, then one step of each real stream.
// Gives the sum of the three steps' fractions modulo 2^64, which the draw through
// the fractions (below) reads. No product reaches 2^32: every state is below 1000003
// here (a reseed leaves the first below 1000003, a step each state below its
// modulus), and 1000003 × 871 is below 2^32.
// The steps alone leave `lastSeed` to the caller.
[[gnu::always_inline]] inline uint64_t StepStates(RandomState& state) {
  const uint64_t first = StepFraction<streamMultipliers[0], streamModuli[0]>(state.seed);
  const uint64_t second = StepFraction<streamMultipliers[1], streamModuli[1]>(state.seedB);
  const uint64_t third = StepFraction<streamMultipliers[2], streamModuli[2]>(state.seedC);
  state.seed = StepOfFraction<streamModuli[0]>(first);
  state.seedB = StepOfFraction<streamModuli[1]>(second);
  state.seedC = StepOfFraction<streamModuli[2]>(third);
  return first + second + third;
}

[[gnu::always_inline]] inline uint64_t StepStreams(RandomState& state) {
  ReseedTest(state);
  const uint64_t fractions = StepStates(state);
  state.lastSeed = state.seed;
  return fractions;
}

// ---- The draw through the steps' fractions ----
// With A = 500009, B = 600011, C = 765241 (distinct primes), the exact sum of the
// three quotients of the stepped states a < A, b < B, c < C is S = a/A + b/B + c/C;
// without rounding, RandomBelow(l) for l > 0 would be floor(F l), F the fractional
// part of S. The roundings move the result only where F l lies very close to a whole
// number:
// - each 80-bit rounding errs by at most 2^-64 of its value, so the three quotients
//   and the two sums, all below 3, leave the sum s within 9 × 2^-64 of S;
// - S is a whole number only when a = b = c = 0 (A divides a BC only when it divides
//   a, and so on), and otherwise lies at least 1/(ABC) > 2^-58 from every whole
//   number, so s has the whole part of S, its fractional part f lies within
//   9 × 2^-64 of F, and the rounded product p = f l within 10 l × 2^-64 of F l.
// The steps' fractions (above) add up, modulo 2^64, to L = 2^64 (F + e) with
// 0 <= e < 3 × 2^-32, unless F + e reaches 1, when the sum wraps round and L stays
// below 3 × 2^32 (so does it for F = 0). For L of 2^34 or more, L l = 2^64 h + g
// (h and g its high and low words) makes F l = h + g / 2^64 - e l, and p lies above
// h + g / 2^64 - 3 l × 2^-32 - 10 l × 2^-64 and at most 10 l × 2^-64 above
// h + g / 2^64. So where g >= 3 l × 2^32 + 11 l and g < 2^64 - 11 l, p lies strictly
// between h and h + 1, and the draw is h. A bound below 0 gives the negated result,
// as both roundings and the truncation are symmetric.
// The test asks g >= 4 l × 2^32 + 11 l, a little more: then it needs no test of L of
// its own, as an L below 2^34 (and l below 2^29) makes L l itself, so g, less than
// 4 l × 2^32.
// Elsewhere the draw is declined and made in full: for the bounds of the program
// about once in 65000 draws, for a bound of 2^29 or more always.

// The lower bound the test asks of g is l times this: 4 × 2^32 + 11.
inline constexpr uint64_t fractionLowFactor = (uint64_t{4} << 32) + 11;

// RandomBelow(l) from `fractions`, the sum StepStreams gave for the states as they
// stand: false, with nothing stored, where the roundings could decide the result.
[[gnu::always_inline]] inline bool BelowByFractions(uint64_t fractions, int32_t l,
                                                    int32_t& result) {
  const uint64_t magnitude =
      l < 0 ? 0 - static_cast<uint64_t>(int64_t{l}) : static_cast<uint64_t>(l);  // <= 2^31
  if (magnitude >= (uint64_t{1} << 29)) return false;
  const unsigned __int128 product = static_cast<unsigned __int128>(fractions) * magnitude;
  const uint64_t whole = static_cast<uint64_t>(product >> 64);
  const uint64_t rest = static_cast<uint64_t>(product);
  // The two bounds as one unsigned comparison: the lower lies below the upper.
  const uint64_t lower = magnitude * fractionLowFactor;
  if (rest - lower >= (0 - 11 * magnitude) - lower) return false;
  result =
      l < 0 ? static_cast<int32_t>(0 - static_cast<int64_t>(whole)) : static_cast<int32_t>(whole);
  return true;
}

// The same test for a bound fixed in a loop, with the lower bound taken into the sum.
// Let D = 4 × 2^32 + 11, so that l D is the lower bound, L' = L - D modulo 2^64 and
// L' l = 2^64 h' + g'. Then g' is g - l D modulo 2^64, and the one comparison above
// is g' < limit. Where it holds, g reached l D, so L' l borrowed nothing from the
// high word: h' = h. An L below D wraps round, but then L l itself lies below l D
// and the comparison fails. So the sum of the steps' fractions, less D, goes
// straight into the product, and one comparison with a constant decides.
template <int32_t L>
struct ShiftedBelow {
  static_assert(L > 0 && L < (1 << 29), "a bound the steps' fractions can serve");
  static constexpr uint64_t shift = fractionLowFactor;                             // D
  static constexpr uint64_t limit = (0 - 11 * uint64_t{L}) - uint64_t{L} * shift;  // g' below
};

// BelowByFractions(fractions, L, result) in that form.
template <int32_t L>
[[gnu::always_inline]] inline bool BelowByShiftedFractions(uint64_t fractions, int32_t& result) {
  const unsigned __int128 product =
      static_cast<unsigned __int128>(fractions - ShiftedBelow<L>::shift) * uint64_t{L};
  if (static_cast<uint64_t>(product) >= ShiftedBelow<L>::limit) return false;
  result = static_cast<int32_t>(product >> 64);
  return true;
}

// A draw as the program makes it: the streams stepped, then the result from the
// steps' fractions, or, where they decline, through the extended arithmetic of this
// build.
[[gnu::always_inline]] inline int32_t BelowOfStepped(RandomState& state, uint64_t fractions,
                                                     int32_t l) {
  int32_t result;
  if (BelowByFractions(fractions, l, result)) [[likely]] {
    return result;
  }
  const RandomState stepped = state;  // a copy, as for the reseed
  return BelowOfStates(stepped, l);
}

[[gnu::always_inline]] inline int32_t RandomBelowOn(RandomState& state, int32_t l) {
  const uint64_t fractions = StepStreams(state);
  return BelowOfStepped(state, fractions, l);
}

[[gnu::always_inline]] inline int32_t RandomBelow(int32_t l) {
  randomDraws++;
  return RandomBelowOn(randomState, l);
}

// ---- Runs of draws ----
// A loop that does nothing but draw (the point loops of the case writers) takes the
// program-wide source into a local run, draws from the run and gives it back: the
// states then stay in registers from one draw to the next, where the program-wide
// ones go to memory and back, which the chain of the steps would wait for each
// time. The draws, and the source after them, are those RandomBelow would have
// made. Nothing else may draw between TakeDraws and GiveBackDraws, and a run makes
// at least one draw.
// The reseed test is made once, as the run is taken: it is the test of the run's
// first draw, and after it no reseed can be due until the run is given back, as
// only the run's own steps change `seed`. So the draws step the states alone, and
// `lastSeed` follows `seed` when the run is given back.
struct DrawRun {
  RandomState state;
  uint64_t draws;  // made from the run, for randomDraws
};

[[gnu::always_inline]] inline DrawRun TakeDraws() {
  DrawRun run = {randomState, 0};
  ReseedTest(run.state);
  return run;
}

// RandomBelow(l), from the run.
[[gnu::always_inline]] inline int32_t DrawBelow(DrawRun& run, int32_t l) {
  run.draws += 1;
  const uint64_t fractions = StepStates(run.state);
  return BelowOfStepped(run.state, fractions, l);
}

// The same for a bound fixed at compile time, through the shifted test.
template <int32_t L>
[[gnu::always_inline]] inline int32_t DrawBelowFixed(DrawRun& run) {
  run.draws += 1;
  const uint64_t fractions = StepStates(run.state);
  int32_t result;
  if (BelowByShiftedFractions<L>(fractions, result)) [[likely]] {
    return result;
  }
  const RandomState stepped = run.state;
  return BelowOfStates(stepped, L);
}

[[gnu::always_inline]] inline void GiveBackDraws(DrawRun& run) {
  run.state.lastSeed = run.state.seed;
  randomState = run.state;
  randomDraws += run.draws;
}
