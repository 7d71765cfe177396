// The point draws built with BMI2 enabled (the build gives this file -mbmi2): this
// translation unit holds nothing else.
//
// On x86-64 the loop is written out as one asm statement: neither compiler keeps the
// three states, the sum and the eight constants of the loop in registers beside the
// multiplications' fixed ones, and the constants reloaded or moved each draw cost a
// third of the draw again. Written out, a draw is four instructions a stream (the
// increment, the product by c A, the sum, the step's state from the fraction), the
// product by the bound, one comparison and its branch, the offset and the store; a
// round of four points ends in one addition and its branch. The registers left over
// hold the three factors and the limit (a few per cent faster than memory operands
// there), the other constants are memory operands. A draw the steps' fractions
// decline leaves the asm with the states stepped, and the rest of its point is drawn
// here in C++.
#if defined(__x86_64__)
#include <stddef.h>

#include "generator/draws.h"

namespace {

static_assert(sizeof(GenPoint) == 6 && offsetof(GenPoint, y) == 2 && offsetof(GenPoint, z) == 4,
              "the asm stores the coordinates as 16-bit words, six bytes a point");

// The loop's constants, in memory, where the asm can take them as memory operands.
template <int32_t Bound>
struct DrawConstants {
  static constexpr uint64_t factors[3] = {stepFactor<streamMultipliers[0], streamModuli[0]>,
                                          stepFactor<streamMultipliers[1], streamModuli[1]>,
                                          stepFactor<streamMultipliers[2], streamModuli[2]>};
  static constexpr uint64_t moduli[3] = {streamModuli[0], streamModuli[1], streamModuli[2]};
  static constexpr uint64_t bound = Bound;
  static constexpr uint64_t limit = ShiftedBelow<Bound>::limit;
};

// One draw of the asm below: its coordinate stored at byte Place of the round (whose
// first point lies `at` bytes from `end`), or a jump to label Declined with the
// states stepped.
#define NOLP_DRAW(Place, Declined)          \
  "lea 1(%[first]), %%rdx\n\t"              \
  "imul %[factor0], %%rdx\n\t"              \
  "lea (%%rdx,%[minusShift]), %[sum]\n\t"   \
  "mulx %[modulus0], %[low], %[first]\n\t"  \
  "lea 1(%[second]), %%rdx\n\t"             \
  "imul %[factor1], %%rdx\n\t"              \
  "add %%rdx, %[sum]\n\t"                   \
  "mulx %[modulus1], %[low], %[second]\n\t" \
  "lea 1(%[third]), %%rdx\n\t"              \
  "imul %[factor2], %%rdx\n\t"              \
  "mulx %[modulus2], %[low], %[third]\n\t"  \
  "add %[sum], %%rdx\n\t"                   \
  "mulx %[bound], %[low], %%rdx\n\t"        \
  "cmp %[limit], %[low]\n\t"                \
  "jae " Declined                           \
  "\n\t"                                    \
  "add %[offset], %%edx\n\t"                \
  "mov %%dx, " Place "(%[end],%[at])\n\t"

template <int32_t Bound, int32_t Offset>
[[gnu::always_inline]] inline void DrawPointsAsm(DrawRun& run, GenPoint* pts, int32_t count) {
  using Constants = DrawConstants<Bound>;
  uint64_t first = run.state.seed, second = run.state.seedB, third = run.state.seedC;
  char* const end = reinterpret_cast<char*>(pts + count);
  int64_t at = -int64_t{sizeof(GenPoint)} * count;  // the next point's bytes from end
  while (at != 0) {
    // Four points a round. Where the points left are not a multiple of four, the asm
    // enters its first round part way, at the point that leaves whole rounds, and
    // `at` is counted from that round's first point.
    const int64_t enter = (at / int64_t{sizeof(GenPoint)}) & 3;
    at -= enter * int64_t{sizeof(GenPoint)};
    uint64_t sum, low;
    asm volatile(  // volatile: the stores are what it is for
        "cmp $2, %[enter]\n\t"
        "je 2f\n\t"
        "ja 3f\n\t"
        "test %[enter], %[enter]\n\t"
        "jnz 1f\n"
        "0:\n\t"
        NOLP_DRAW("0", "40f")
        NOLP_DRAW("2", "41f")
        NOLP_DRAW("4", "42f")
        "1:\n\t"
        NOLP_DRAW("6", "43f")
        NOLP_DRAW("8", "44f")
        NOLP_DRAW("10", "45f")
        "2:\n\t"
        NOLP_DRAW("12", "46f")
        NOLP_DRAW("14", "47f")
        NOLP_DRAW("16", "48f")
        "3:\n\t"
        NOLP_DRAW("18", "49f")
        NOLP_DRAW("20", "50f")
        NOLP_DRAW("22", "51f")
        "add $24, %[at]\n\t"
        "jnz 0b\n\t"
        "jmp 40f\n"
        "51:\n\t"
        "add $2, %[at]\n"
        "50:\n\t"
        "add $2, %[at]\n"
        "49:\n\t"
        "add $2, %[at]\n"
        "48:\n\t"
        "add $2, %[at]\n"
        "47:\n\t"
        "add $2, %[at]\n"
        "46:\n\t"
        "add $2, %[at]\n"
        "45:\n\t"
        "add $2, %[at]\n"
        "44:\n\t"
        "add $2, %[at]\n"
        "43:\n\t"
        "add $2, %[at]\n"
        "42:\n\t"
        "add $2, %[at]\n"
        "41:\n\t"
        "add $2, %[at]\n"
        "40:"
        : [first] "+r"(first), [second] "+r"(second),  //
          [third] "+r"(third), [at] "+r"(at), [sum] "=&r"(sum), [low] "=&r"(low)
        : [end] "r"(end), [enter] "r"(enter), [minusShift] "r"(0 - ShiftedBelow<Bound>::shift),
          [factor0] "r"(Constants::factors[0]), [factor1] "r"(Constants::factors[1]),
          [factor2] "r"(Constants::factors[2]), [modulus0] "m"(Constants::moduli[0]),
          [modulus1] "m"(Constants::moduli[1]), [modulus2] "m"(Constants::moduli[2]),
          [bound] "m"(Constants::bound), [limit] "r"(Constants::limit), [offset] "i"(Offset)
        : "rdx", "cc", "memory");
    if (at == 0) break;
    // The draw at `at` was declined, its steps made: it and the rest of its point
    // are drawn as DrawBelow draws.
    RandomState stepped = run.state;
    stepped.seed = static_cast<uint32_t>(first);
    stepped.seedB = static_cast<uint32_t>(second);
    stepped.seedC = static_cast<uint32_t>(third);
    const int64_t coordinate = (at + int64_t{sizeof(GenPoint)} * count) / 2;
    GenPoint& point = pts[coordinate / 3];
    int16_t* const coordinates[3] = {&point.x, &point.y, &point.z};
    *coordinates[coordinate % 3] = static_cast<int16_t>(BelowOfStates(stepped, Bound) + Offset);
    for (int64_t j = coordinate % 3 + 1; j < 3; ++j) {
      const uint64_t fractions = StepStates(stepped);
      *coordinates[j] = static_cast<int16_t>(BelowOfStepped(stepped, fractions, Bound) + Offset);
    }
    first = stepped.seed;
    second = stepped.seedB;
    third = stepped.seedC;
    at = (at - coordinate % 3 * 2) + int64_t{sizeof(GenPoint)};
  }
  run.state.seed = static_cast<uint32_t>(first);
  run.state.seedB = static_cast<uint32_t>(second);
  run.state.seedC = static_cast<uint32_t>(third);
  run.draws += 3 * static_cast<uint64_t>(count);
}

#undef NOLP_DRAW

}  // namespace

void DrawSymmetricPointsBmi2(DrawRun& run, GenPoint* pts, int32_t count) {
  DrawPointsAsm<10001, -5000>(run, pts, count);
}

void DrawRandomPointsBmi2(DrawRun& run, GenPoint* pts, int32_t count) {
  DrawPointsAsm<20001, -10000>(run, pts, count);
}
#elif defined(__i386__)
#include "generator/draws_loop.h"

void DrawSymmetricPointsBmi2(DrawRun& run, GenPoint* pts, int32_t count) {
  DrawPointsLoop<10001, -5000>(run, pts, count);
}

void DrawRandomPointsBmi2(DrawRun& run, GenPoint* pts, int32_t count) {
  DrawPointsLoop<20001, -10000>(run, pts, count);
}
#endif
