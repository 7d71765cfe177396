// The packages that `nolpkit export` writes, as the judging systems' own tool sees them:
// each version, with the supplementary tests and without, with a name, an author and a
// license given; then Kattis' verifier run on it (problemtools' verifyproblem, on PATH
// or where NOLP_VERIFYPROBLEM names it; the test is skipped where there is none).
// Accepted whole: no error and no warning, but for 2023-07 the verifier's notice that
// its support of that version is incomplete; every accepted submission AC, every other
// one the verdict of its folder, and the wrong ones that the data do not reject left
// out, as the closing message says. A lower-case answerer is added to the package
// before the verifier runs, to show that case matters to the output validator.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <set>
#include <sstream>

#include "kit_support.h"
#include "set/extra_tests.h"
#include "trial/sandbox.h"

namespace {

namespace fs = std::filesystem;

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The names of the catalogue's solutions in one of its folders.
std::set<std::string> Catalogue(const char* kind) {
  std::set<std::string> names;
  for (const auto& e :
       fs::directory_iterator(fs::path(NOLP_SOURCE_DIR) / "kit/trial/solutions" / kind))
    names.insert(e.path().filename().string());
  return names;
}

std::set<std::string> Under(const fs::path& folder) {
  std::set<std::string> names;
  if (fs::exists(folder))
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

struct Case {
  const char* format;
  bool extra;
};

class PackageVerified : public ::testing::TestWithParam<Case> {};

TEST_P(PackageVerified, WithoutErrorOrWarning) {
  const kittest::Tool verifier = kittest::FindTool("NOLP_VERIFYPROBLEM", "verifyproblem");
  if (verifier.misnamed) FAIL() << verifier.problem;
  if (verifier.path.empty()) GTEST_SKIP() << verifier.problem;
  const Case c = GetParam();
  kittest::TempFolder work;
  const fs::path package = work.path() / "nolp";  // a name of a-z and 0-9, as judges want
  std::vector<std::string> argv = {NOLPKIT_PATH,
                                   "export",
                                   package.string(),
                                   "-C",
                                   kittest::TestSet().string(),
                                   "--format",
                                   c.format,
                                   "--name",
                                   "Central symmetry",
                                   "--author",
                                   "Ann Setter",
                                   "--license",
                                   "cc by"};
  if (c.extra) {
    // The supplementary tests as nolpkit extra writes them.
    fs::create_directory(work / "extra");
    for (const nolpkit::ExtraTest& t : nolpkit::ExtraTests(false)) {
      ASSERT_TRUE(kittest::WriteWhole(work / ("extra/" + t.inputName), t.input));
      ASSERT_TRUE(kittest::WriteWhole(work / ("extra/" + t.answerName), t.answer));
    }
    argv.push_back("--extra");
    argv.push_back(work / "extra");
  }
  nolpkit::SandboxOptions sandbox;
  std::string why;
  if (!nolpkit::SandboxAvailable(sandbox, &why)) argv.push_back("--unsafe");

  auto start = std::chrono::steady_clock::now();
  kittest::RunResult exported = kittest::Run(argv);
  const double exportSeconds = Since(start);
  ASSERT_EQ(exported.exitCode, 0) << exported.out << exported.err;
  const fs::path lowercase =
      fs::path(NOLP_SOURCE_DIR) / "testing/package_submissions/wrong_answer/lowercase.py";
  fs::copy_file(lowercase, package / "submissions/wrong_answer/lowercase.py");

  start = std::chrono::steady_clock::now();
  kittest::RunResult run = kittest::Run({verifier.path.string(), package.string(), "-p", "config",
                                         "data", "validators", "submissions"});
  const double verifySeconds = Since(start);
  const std::string out = run.out + run.err;
  // The summary, for whoever reads the test's log.
  std::cout << "export " << c.format << (c.extra ? " --extra" : "") << ": " << exportSeconds
            << " s\n"
            << exported.out << "verifyproblem: " << verifySeconds << " s:\n";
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
  if (std::string(c.format) == "legacy") {
    EXPECT_NE(out.find("nolp tested: 0 errors, 0 warnings"), std::string::npos) << out;
  } else {
    EXPECT_NE(out.find("nolp tested: 0 errors, 1 warning\n"), std::string::npos) << out;
    ASSERT_EQ(warnings.size(), 1u) << out;
    EXPECT_NE(warnings[0].find("Support for version 2023-07-draft is very incomplete"),
              std::string::npos)
        << out;
  }

  // Every submission the verdict of its folder: the accepted and the too slow and the
  // crashing ones all there, the wrong ones but those the closing message leaves out.
  const struct {
    const char* folder;
    const char* verdict;
  } kinds[] = {{"accepted", "AC"},
               {"wrong_answer", "WA"},
               {"time_limit_exceeded", "TLE"},
               {"run_time_error", "RTE"}};
  for (const auto& k : kinds) {
    std::set<std::string> expected = Catalogue(k.folder);
    std::set<std::string> packaged = Under(package / "submissions" / k.folder);
    if (std::string(k.folder) == "wrong_answer") {
      EXPECT_EQ(packaged.erase("lowercase.py"), 1u);
      std::set<std::string> leftOut;
      for (const std::string& name : expected)
        if (!packaged.count(name)) {
          leftOut.insert(name);
          EXPECT_NE(exported.out.find("left out wrong_answer/" + name + ": right on every"),
                    std::string::npos)
              << name;
        }
      // What the catalogue's own tests pin: 12 of 15 survive the 48, none the
      // supplementary tests.
      if (c.extra) {
        EXPECT_TRUE(leftOut.empty());
      } else {
        EXPECT_EQ(leftOut.size(), 12u);
      }
      for (const std::string& name : leftOut) expected.erase(name);
      packaged.insert("lowercase.py");
      expected.insert("lowercase.py");
    }
    EXPECT_EQ(packaged, expected) << k.folder;
    for (const std::string& name : packaged)
      EXPECT_NE(out.find(std::string(k.verdict) + " submission " + name + " "), std::string::npos)
          << name;
    for (const std::string& name : packaged) {
      const std::string line = std::string(k.verdict) + " submission " + name + " ";
      const std::size_t at = out.find(line);
      if (at == std::string::npos) continue;
      const std::string rest = out.substr(at, out.find('\n', at) - at);
      EXPECT_NE(rest.find(std::string("OK: ") + k.verdict), std::string::npos) << rest;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, PackageVerified,
                         ::testing::Values(Case{"legacy", true}, Case{"legacy", false},
                                           Case{"2023-07", true}, Case{"2023-07", false}),
                         [](const auto& info) {
                           return std::string(info.param.format[0] == 'l' ? "legacy" : "v2023_07") +
                                  (info.param.extra ? "_extra" : "_set");
                         });

}  // namespace
