// The package as the judging systems' own tool sees it: a package of each version laid
// out from the real set (the validator's own source, the placeholder submissions of
// testing/package_submissions/) and written to a folder, then Kattis' verifier run on it
// (shared/tools/verifyproblem in the repository's parent folder, as CI has it; the test is skipped
// where it is not). Accepted whole: no error and no warning, but for 2023-07 the
// verifier's notice that its support of that version is incomplete; the accepted
// submission AC, the wrong one WA.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <sstream>

#include "kit_support.h"
#include "package_layout.h"
#include "package_writer.h"

namespace {

namespace fs = std::filesystem;

fs::path Verifier() {
  return fs::path(NOLP_SOURCE_DIR).parent_path() / "shared/tools/verifyproblem";
}

nolpkit::PackageContent RealContent(nolpkit::PackageFormat format) {
  const fs::path set = kittest::TestSet();
  nolpkit::PackageContent c;
  c.format = format;
  c.metadata.author = "Ann Setter";
  c.metadata.license = "cc by";
  c.metadata.source = "nolp";
  // Where each version keeps it: .timelimit for DOMjudge in legacy, limits.time_limit in
  // 2023-07, which the verifier holds to the accepted submission's run times.
  c.metadata.timeLimit = 2;
  for (int k = 1; k <= 48; ++k) {
    const std::string n = kittest::TwoDigits(k);
    nolpkit::PackageTest t{kittest::ReadWhole(set / ("nolp.i" + n)),
                           kittest::ReadWhole(set / ("nolp.o" + n)), "test " + n + " of 48"};
    c.setDigests += nolpkit::Sha256Hex(t.input) + " " + nolpkit::Sha256Hex(t.answer) + "\n";
    c.tests.push_back(std::move(t));
  }
  c.validatorSource = kittest::ReadWhole(fs::path(NOLP_SOURCE_DIR) / "kit/validator.cc");
  const fs::path submissions = fs::path(NOLP_SOURCE_DIR) / "testing/package_submissions";
  for (const char* path : {"accepted/sort.cc", "wrong_answer/lowercase.py"})
    c.submissions.push_back({path, kittest::ReadWhole(submissions / path)});
  return c;
}

class PackageVerified : public ::testing::TestWithParam<nolpkit::PackageFormat> {};

TEST_P(PackageVerified, WithoutErrorOrWarning) {
  if (!fs::exists(Verifier())) GTEST_SKIP() << Verifier() << " is not here: nothing to verify with";
  const nolpkit::PackageFormat format = GetParam();
  std::vector<nolpkit::PackageFile> files;
  std::string message;
  ASSERT_TRUE(nolpkit::LayOutPackage(RealContent(format), &files, &message)) << message;
  kittest::TempFolder work;
  const fs::path package = work.path() / "nolp";  // a name of a-z and 0-9, as judges want
  ASSERT_TRUE(kittest::WritePackage(package, files, &message)) << message;

  auto start = std::chrono::steady_clock::now();
  kittest::RunResult run = kittest::Run(
      {Verifier().string(), package.string(), "-p", "config", "data", "validators", "submissions"});
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::string out = run.out + run.err;
  // The summary, for whoever reads the test's log.
  std::size_t bytes = 0;
  for (const nolpkit::PackageFile& f : files) bytes += f.bytes.size();
  std::cout << "verifyproblem on the " << nolpkit::PackageFormatName(format) << " package ("
            << files.size() << " files, " << bytes << " bytes), " << seconds << " s:\n";
  std::istringstream lines(out);
  std::vector<std::string> warnings;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("OK") != std::string::npos || line.find("tested:") != std::string::npos ||
        line.find("timelim") != std::string::npos || line.rfind("WARNING", 0) == 0 ||
        line.rfind("ERROR", 0) == 0)
      std::cout << "  " << line << "\n";
    if (line.rfind("WARNING", 0) == 0) warnings.push_back(line);
  }
  EXPECT_EQ(run.exitCode, 0) << out;
  if (format == nolpkit::PackageFormat::Legacy) {
    EXPECT_NE(out.find("nolp tested: 0 errors, 0 warnings"), std::string::npos) << out;
  } else {
    EXPECT_NE(out.find("nolp tested: 0 errors, 1 warning\n"), std::string::npos) << out;
    ASSERT_EQ(warnings.size(), 1u) << out;
    EXPECT_NE(warnings[0].find("Support for version 2023-07-draft is very incomplete"),
              std::string::npos)
        << out;
  }
  EXPECT_NE(out.find("AC submission sort.cc (C++) OK: AC"), std::string::npos) << out;
  // WA because case matters: lower-case answers, right otherwise.
  EXPECT_NE(out.find("WA submission lowercase.py (Python 3 (w/PyPy3)) OK: WA"), std::string::npos)
      << out;
}

INSTANTIATE_TEST_SUITE_P(Formats, PackageVerified,
                         ::testing::Values(nolpkit::PackageFormat::Legacy,
                                           nolpkit::PackageFormat::V2023_07),
                         [](const auto& info) {
                           return info.param == nolpkit::PackageFormat::Legacy ? "legacy"
                                                                               : "v2023_07";
                         });

}  // namespace
