// The kit's own catalogue of solutions: right ones, plausible wrong ones, a too slow
// one and a crashing one, each a short source in the folder of the verdict it should
// get (accepted/, wrong_answer/, time_limit_exceeded/, run_time_error/).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "subcommand.h"

namespace nolpkit {

// The catalogue's folders, in the order solutions are listed.
inline constexpr const char* CatalogueKinds[] = {"accepted", "wrong_answer", "time_limit_exceeded",
                                                 "run_time_error"};

// Finds the catalogue: $NOLPKIT_SOLUTIONS when set; else share/nolpkit/solutions beside
// the installed program (PREFIX/bin/nolpkit); else the source tree's kit/trial/solutions,
// for a program run from its build tree. False with message set when none is there.
bool FindCatalogue(const Context& context, std::filesystem::path* folder, std::string* message);

// Every solution of the catalogue in folder (.cpp .cc .c .py files), by kind in the
// order of CatalogueKinds, then by name.
std::vector<std::filesystem::path> CatalogueSolutions(const std::filesystem::path& folder);

// The kind of a solution: the name of the folder it lies in ("accepted", ...).
std::string CatalogueKind(const std::filesystem::path& solution);

}  // namespace nolpkit
