// The strength of a set read from a trial of the kit's catalogue: which tests reject
// which wrong solutions, which survive every test, and which tests reject nothing that
// another test does not reject too. strength prints it; the report page shows it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "subcommand.h"
#include "trial/solution_run.h"

namespace nolpkit {

// What a trial of the catalogue shows of the tests. A solution is wrong when its
// expectation is not AC (wrong_answer/, time_limit_exceeded/, run_time_error/); a test
// rejects a wrong solution when its verdict there is not AC.
struct StrengthMatrix {
  std::vector<std::size_t> accepted;  // the solutions that should be AC, by trial index
  std::vector<std::size_t> wrong;     // the wrong ones, by trial index
  std::vector<std::size_t> broken;    // solutions that did not compile (neither kind counts them)
  // Per wrong solution (in the order of wrong): the tests that reject it.
  std::vector<std::vector<std::size_t>> rejectedBy;
  // Per test: the wrong solutions it rejects (indexes into wrong), and how many of them
  // no other test rejects.
  std::vector<std::vector<std::size_t>> rejects;
  std::vector<std::size_t> alone;
  std::vector<std::size_t> survivors;  // indexes into wrong: rejected by no test
  // The tests that reject nothing that another test does not reject too (alone == 0).
  std::vector<std::size_t> redundant;
  std::vector<std::size_t> acceptedFailing;  // indexes into accepted: not AC somewhere

  // Every wrong solution rejected, every accepted one AC, every solution compiled.
  bool Strong() const { return survivors.empty() && acceptedFailing.empty() && broken.empty(); }
};

// The matrix of a trial of testCount tests.
StrengthMatrix MeasureStrength(const Trial& trial, std::size_t testCount);

// Finds the catalogue (FindCatalogue) and runs every solution of it on the 48 tests of
// dir and then those of extra (none when empty), jobs side by side (0: the processors
// usable), without the sandbox when unsafe, through the cache unless noCache. False with
// message set when the catalogue or a file of the set is missing, or the trial cannot run
// (no sandbox without unsafe).
bool TryCatalogue(const Context& context, const std::string& dir, const std::string& extra,
                  bool unsafe, unsigned jobs, std::vector<TestPair>* tests, Trial* trial,
                  std::string* message, bool noCache = false);

}  // namespace nolpkit
