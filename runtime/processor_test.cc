#include "runtime/processor.h"

#include <gtest/gtest.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

struct Case {
  const char* name;
  Feature feature;
  bool (*asked)();  // the processor's own answer, read by cpuid here
};

#if defined(__x86_64__) || defined(__i386__)
bool Leaf7Bit(unsigned int bit) {
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0 && (ebx & bit) != 0;
}

bool CpuidSse3() {
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_SSE3) != 0;
}

bool CpuidBmi2() {
  return Leaf7Bit(bit_BMI2);
}

// AVX2 also needs the system to keep the vector registers across a switch: the
// processor says so in XCR0, which xgetbv reads where OSXSAVE is set.
bool CpuidAvx2() {
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & bit_OSXSAVE) == 0) return false;
  unsigned int low = 0, high = 0;
  asm("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return (low & 0x6) == 0x6 && Leaf7Bit(bit_AVX2);
}
#else
bool CpuidSse3() {
  return false;
}
bool CpuidBmi2() {
  return false;
}
bool CpuidAvx2() {
  return false;
}
#endif

const Case cases[] = {
    {"avx2", Feature::avx2, CpuidAvx2},
    {"bmi2", Feature::bmi2, CpuidBmi2},
    {"sse3", Feature::sse3, CpuidSse3},
};

// Each feature is the one cpuid reports under its name, and the dispatchers take its
// form exactly where the processor has it, or nowhere in a build of the portable forms.
TEST(Processor, AnswersAsCpuidAndTheBuildSay) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ProcessorHas(c.feature), c.asked());
    EXPECT_EQ(FormsTake(c.feature), NOLP_PORTABLE_FORMS ? false : c.asked());
  }
}

}  // namespace
