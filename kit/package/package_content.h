// What goes into a problem package, gathered from the set: the 48 tests with their
// descriptions, the supplementary tests that `nolpkit extra` wrote (checked byte for
// byte against the kit's own), the digests that name the set, the catalogue's
// submissions that the packaged data judge as their folders say, and the time limit
// from the accepted solutions' runs on those data. kit/package/package_layout.h lays it out.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "package/package_layout.h"

namespace nolpkit {

struct GatherOptions {
  std::filesystem::path dir;  // the set, already checked by the caller
  // The supplementary tests: the kit's own unless extra is false; from extraDir
  // (extra.i01 ... that `nolpkit extra` wrote) when it is given.
  bool extra = true;
  std::optional<std::filesystem::path> extraDir;
  std::filesystem::path catalogue;  // kit/trial/solutions or where it is installed
  PackageFormat format = PackageFormat::Legacy;
  bool crlf = false;
  PackageMetadata metadata;  // timeLimit set: the override, used as it is
  bool unsafe = false;       // run the solutions without the sandbox
  bool noCache = false;      // every solution compiled and run again
  unsigned jobs = 0;         // runs side by side; 0: the processors we may use
};

// How the submissions and the time limit were chosen, for the closing message.
struct GatherReport {
  int extraTests = 0;
  // The accepted solution whose slowest run was the slowest of all, and that run's
  // processor seconds: the time limit comes from it unless it was given.
  std::string limitFrom;
  double slowestSeconds = 0;
  int timeLimit = 0;
  bool limitGiven = false;
  // Wrong solutions left out, each with why: "NAME: accepted on every packaged test",
  // or the verdict it got that is no wrong answer.
  std::vector<std::string> leftOut;
  int wrongKept = 0;
};

// The longest a solution runs on one test while its time is measured for the limit:
// an accepted one slower than this fails the export.
inline constexpr double MeasuringLimitSeconds = 10;

// Fills content (the validator's source is the one built into nolpkit) and report; the
// set's digests that name the package are those of the 48 tests alone, whatever the
// supplementary tests. The solutions run with the metadata's memory limit. ExitOk;
// ExitFailed with message set when a test is not valid, the supplementary tests are not the kit's
// own, or an accepted solution is not accepted on the packaged data; ExitUsage when a
// file cannot be read, a solution cannot be run (no sandbox without unsafe) or the
// content cannot be laid out.
int GatherPackage(const GatherOptions& options, PackageContent* content, GatherReport* report,
                  std::string* message);

}  // namespace nolpkit
