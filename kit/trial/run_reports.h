// `nolpkit run`'s reports of a trial: a line per solution (with the compiler's or the
// program's last words), the test x solution table, the tab-separated rows, and the
// closing lines on the slowest accepted time and the time limit a package would set.
#pragma once

#include <cstdio>
#include <vector>

#include "trial/compile.h"
#include "trial/solution_run.h"

namespace nolpkit {

void PrintLines(const std::vector<Solution>& solutions, const std::vector<TestPair>& tests,
                std::FILE* out);
void PrintTable(const std::vector<Solution>& solutions, const std::vector<TestPair>& tests,
                std::FILE* out);
void PrintTsv(const std::vector<Solution>& solutions, const std::vector<TestPair>& tests,
              std::FILE* out);
void PrintLimit(const std::vector<Solution>& solutions, const std::vector<TestPair>& tests,
                std::FILE* out);

}  // namespace nolpkit
