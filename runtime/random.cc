#include "runtime/random.h"

#if NOLP_X87
#include <string.h>

#include "runtime/processor.h"
#endif

RandomState randomState = {0, 0, true, 0, 0};
uint64_t randomDraws = 0;

namespace {

// ---- The exact emulation ----
// Every value the arithmetic meets is a multiple of 2^-84: a quotient is at least
// 1/765241 > 2^-20, so its 64-bit significand ends no lower than 2^-83, and sums,
// the fractional part and the product by an integer only keep or drop low bits. So a
// value is held as a 128-bit integer of 2^-84 units (below 3 × 2^84 until the
// fractional part, below 2^115 as a product), each operation is exact in it, and
// rounding to a 64-bit significand clears the bits below the 64 highest.

#ifndef __SIZEOF_INT128__
#error "the extended-precision emulation needs a compiler with unsigned __int128"
#endif
using Wide = unsigned __int128;

constexpr int FixedBits = 84;  // fractional bits of the fixed-point form

// The index of the highest set bit, 0 for 0.
inline int TopBit(Wide value) {
  uint64_t high = uint64_t(value >> 64);
  if (high != 0) return 127 - __builtin_clzll(high);
  return 63 - __builtin_clzll(uint64_t(value) | 1);
}

// How many low bits rounding to a 64-bit significand drops: 0 for a value of 64 bits
// or fewer, else 1 to 63, as every value here is below 2^127. The dropped bits thus
// always lie in the low word.
inline int DroppedBits(Wide value) {
  uint64_t high = uint64_t(value >> 64);
  return high != 0 ? 64 - __builtin_clzll(high) : 0;
}

// Rounds to a 64-bit significand, to nearest, ties to even: adding half a unit less
// one, plus the lowest kept bit, carries into the kept bits exactly when the value
// lies above the midpoint, or on it with an odd lowest kept bit.
inline Wide RoundFixed(Wide value) {
  int drop = DroppedBits(value);
  if (drop == 0) return value;
  uint64_t unit = uint64_t(1) << drop;
  uint64_t lowestKept = (uint64_t(value) >> drop) & 1;
  return (value + ((unit >> 1) - 1 + lowestKept)) & ~Wide(unit - 1);
}

// state / modulus rounded, for a state below 2^20 and an odd prime modulus below 2^20,
// the dividend state × 2^84 taken in two long divisions of 64 bits by the constant
// (which the compiler turns into multiplications). The quotient is never a whole
// number of units nor a midpoint (the modulus is odd and does not divide a nonzero
// state), so rounding to nearest is: up when the dropped bits reach half a unit.
inline Wide QuotientFixed(uint32_t state, uint32_t modulus) {
  uint64_t high = uint64_t(state) << 40;
  uint64_t low = (high % modulus) << 44;
  Wide quotient = (Wide(high / modulus) << 44) + low / modulus;
  int drop = DroppedBits(quotient);  // 0 only for state 0
  if (drop == 0) return quotient;
  uint64_t unit = uint64_t(1) << drop;
  return (quotient + (unit >> 1)) & ~Wide(unit - 1);
}

// The draw of the states as they stand, in units of 2^-84: three quotients, two
// rounded sums in this association, then the bits below the binary point.
inline Wide FixedOfStates(const RandomState& state) {
  Wide u = QuotientFixed(state.seed, 500009);
  Wide v = QuotientFixed(state.seedB, 600011);
  Wide w = QuotientFixed(state.seedC, 765241);
  Wide s = RoundFixed(RoundFixed(u + v) + w);
  return s & ((Wide(1) << FixedBits) - 1);
}

// The same after one step of the streams.
inline Wide RealFixed(RandomState& state) {
  StepStreams(state);
  return FixedOfStates(state);
}

#if NOLP_X87
// ---- The x87 form ----
// The launch's control word gives a 64-bit significand and rounding to nearest, so
// each division, sum and product below rounds once, as written. The two truncations
// need rounding toward zero: `fisttp` truncates whatever the control word says; a
// processor without it switches the control word, with every exception masked, for
// the one instruction. The whole switch sits in one asm statement so that no other
// arithmetic can be scheduled into it.

// s minus its integer part, for s from 0 below 3. The subtraction is exact, so it
// rounds the same in either mode. Clears the exception flags before the control word
// is given back.
//
// With fisttp the control word never changes, and the flags are cleared when the
// status word shows one set other than inexact. Every division leaves the inexact
// flag set, and it is masked under the program's setting, so nothing it could do
// depends on it; clearing it would cost a wait for the whole draw's arithmetic on
// every draw (fnclex waits for all x87 work before it), several times the draw.
inline long double FractionX87(long double s) {
  long double fraction;
  int32_t whole;
  if (randomUsesFisttp) {
    asm volatile(
        "fld %%st(0)\n\t"
        "fisttpl %1\n\t"
        "fisubl %1\n\t"
        "fnstsw %%ax\n\t"
        "testb $0x5F, %%al\n\t"  // IE DE ZE OE UE SF: every flag but inexact
        "jz 1f\n\t"
        "fnclex\n"
        "1:"
        : "=t"(fraction), "=m"(whole)
        : "0"(s)
        : "st(1)", "ax", "cc");
  } else {
    uint16_t saved, towardZero;
    uint32_t scratch;
    asm volatile(
        "fnstcw %2\n\t"
        "movzwl %2, %4\n\t"
        "orl $0x0C3F, %4\n\t"
        "movw %w4, %3\n\t"
        "fldcw %3\n\t"
        "fld %%st(0)\n\t"
        "fistpl %1\n\t"
        "fisubl %1\n\t"
        "fnclex\n\t"
        "fldcw %2"
        : "=t"(fraction), "=m"(whole), "=m"(saved), "=m"(towardZero), "=&r"(scratch)
        : "0"(s)
        : "st(1)");
  }
  return fraction;
}

// p truncated toward zero; |p| < 2^31, so it always fits.
inline int32_t TruncateX87(long double p) {
  int32_t whole;
  if (randomUsesFisttp) {
    asm volatile("fisttpl %0" : "=m"(whole) : "t"(p) : "st");
  } else {
    uint16_t saved, towardZero;
    uint32_t scratch;
    asm volatile(
        "fnstcw %1\n\t"
        "movzwl %1, %3\n\t"
        "orl $0x0C3F, %3\n\t"
        "movw %w3, %2\n\t"
        "fldcw %2\n\t"
        "fistpl %0\n\t"
        "fldcw %1"
        : "=m"(whole), "=m"(saved), "=m"(towardZero), "=&r"(scratch)
        : "t"(p)
        : "st");
  }
  return whole;
}

// The real draw of the states as they stand (stepped already).
inline long double RealOfStatesX87(const RandomState& state) {
  long double u = (long double)state.seed / 500009.0L;
  long double v = (long double)state.seedB / 600011.0L;
  long double w = (long double)state.seedC / 765241.0L;
  return FractionX87((u + v) + w);
}

#endif

}  // namespace

#if NOLP_X87
bool randomUsesFisttp = FormsTake(Feature::sse3);
#endif

uint32_t RawDrawOn(RandomState& state, uint32_t l) {
  ReseedTest(state);
  state.seed = ((state.seed + 1) * 998) % 1000003;
  state.lastSeed = state.seed;
  return l != 0 ? state.seed % l : 0;
}

// With a seed of 1000003 or more the reduction leaves `seed` unlike `lastSeed`, so the
// first RawDraw reseeds again from the reduced seed; that inner reseed's states are
// then overwritten here. The two draws of each pair are separate statements: their
// order is part of the sequence.
void ReseedOn(RandomState& state) {
  state.seed = state.seed % 1000003;
  uint32_t r1 = RawDrawOn(state, 65000);
  uint32_t r2 = RawDrawOn(state, 65000);
  state.seedB = (r1 * r2) % 600011;
  uint32_t r3 = RawDrawOn(state, 65000);
  uint32_t r4 = RawDrawOn(state, 65000);
  state.seedC = (r3 * r4) % 765241;
}

// The fixed-point draw as significand and exponent; it has at most 64 significant
// bits, so the shift loses nothing.
ExtendedReal RandomRealExact(RandomState& state) {
  Wide x = RealFixed(state);
  if (x == 0) return {0, 0};
  int top = TopBit(x);
  uint64_t significand = top >= 63 ? uint64_t(x >> (top - 63)) : uint64_t(x) << (63 - top);
  return {significand, top - 63 - FixedBits};
}

// x × l with l exact (|l| ≤ 2^31, so the product stays below 2^115 units), rounded,
// then its whole units; the sign comes back at the end, as both the rounding and the
// truncation are symmetric.
int32_t RandomBelowExact(RandomState& state, int32_t l) {
  StepStreams(state);
  return BelowOfStatesExact(state, l);
}

int32_t BelowOfStatesExact(const RandomState& state, int32_t l) {
  Wide x = FixedOfStates(state);
  uint64_t magnitude = l < 0 ? 0 - uint64_t(int64_t(l)) : uint64_t(l);
  uint64_t whole = uint64_t(RoundFixed(x * magnitude) >> FixedBits);
  return l < 0 ? int32_t(0 - int64_t(whole)) : int32_t(whole);
}

#if NOLP_X87
long double RandomRealX87(RandomState& state) {
  StepStreams(state);
  return RealOfStatesX87(state);
}

int32_t RandomBelowX87(RandomState& state, int32_t l) {
  StepStreams(state);
  return BelowOfStatesX87(state, l);
}

// RandomBelowX87 for the states as they stand, without a step.
int32_t BelowOfStatesX87(const RandomState& state, int32_t l) {
  return TruncateX87(RealOfStatesX87(state) * (long double)l);
}

ExtendedReal ExtendedOfLongDouble(long double x) {
  uint64_t significand;
  uint16_t signAndExponent;
  memcpy(&significand, &x, 8);
  memcpy(&signAndExponent, reinterpret_cast<const char*>(&x) + 8, 2);
  if (significand == 0) return {0, 0};
  return {significand, int32_t(signAndExponent & 0x7FFF) - 16383 - 63};
}
#endif

__attribute__((noinline)) int32_t BelowOfStates(const RandomState& state, int32_t l) {
#if NOLP_X87
  return BelowOfStatesX87(state, l);
#else
  return BelowOfStatesExact(state, l);
#endif
}

uint32_t RawDraw(uint32_t l) {
  return RawDrawOn(randomState, l);
}

void Reseed() {
  ReseedOn(randomState);
}

RandomRealValue RandomReal() {
  randomDraws++;
#if NOLP_X87
  return RandomRealX87(randomState);
#else
  return RandomRealExact(randomState);
#endif
}
