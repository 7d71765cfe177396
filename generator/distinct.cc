#include "generator/distinct.h"

#include "runtime/processor.h"

namespace {

using DistinctCheck = bool (*)(const GenPoint* pts, uint16_t n);

DistinctCheck PickDistinctCheck() {
#if defined(__x86_64__) || defined(__i386__)
  if (FormsTake(Feature::avx2)) return AllDistinctAvx2;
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
