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
// l ≥ 1, 0 for l = 0, from l + 1 to 0 for l < 0. Counts in `randomDraws`.
int32_t RandomBelow(int32_t l);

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

// The exact integer emulation; exists on every processor.
ExtendedReal RandomRealExact(RandomState& state);
int32_t RandomBelowExact(RandomState& state, int32_t l);

#if NOLP_X87
// The x87 form; runs under the control word the launch loads (0x1332).
long double RandomRealX87(RandomState& state);
int32_t RandomBelowX87(RandomState& state, int32_t l);

// True when the processor truncates with `fisttp` (it has SSE3), found by cpuid before
// `main`; otherwise truncation switches the control word to rounding toward zero.
// Tests clear it to run the second way.
extern bool randomUsesFisttp;

// The significand and exponent of a finite, non-negative x87 extended real.
ExtendedReal ExtendedOfLongDouble(long double x);
#endif
