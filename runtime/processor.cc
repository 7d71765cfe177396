#include "runtime/processor.h"

bool ProcessorHas(Feature feature) {
#if defined(__x86_64__) || defined(__i386__)
  // The dispatchers ask at load, maybe before the constructor of the compiler's own
  // run-time has filled in its record of the processor.
  __builtin_cpu_init();
  switch (feature) {
    case Feature::avx2:
      return __builtin_cpu_supports("avx2") != 0;
    case Feature::bmi2:
      return __builtin_cpu_supports("bmi2") != 0;
    case Feature::sse3:
      return __builtin_cpu_supports("sse3") != 0;
  }
  return false;
#else
  (void)feature;
  return false;
#endif
}

bool FormsTake(Feature feature) {
#if NOLP_PORTABLE_FORMS
  (void)feature;
  return false;
#else
  return ProcessorHas(feature);
#endif
}
