#include "generator/distinct.h"

#if defined(__x86_64__) || defined(__i386__)
bool HasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}
#endif

namespace {

using DistinctCheck = bool (*)(const GenPoint* pts, uint16_t n);

DistinctCheck PickDistinctCheck() {
#if defined(__x86_64__) || defined(__i386__)
  if (HasAvx2()) return AllDistinctAvx2;
#endif
  return AllDistinctBase;
}

// Chosen once, by the static initialisation at load, before any case is drawn. The
// two forms live in translation units of their own, each built for its own target
// with every helper it inlines, and meet this one only through a call that passes a
// pointer and a count: no vector crosses a call between targets.
const DistinctCheck distinctCheck = PickDistinctCheck();

}  // namespace

bool AllDistinct(const GenPoint* pts, uint16_t n) {
  return distinctCheck(pts, n);
}
