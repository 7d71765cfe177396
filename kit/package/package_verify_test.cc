// The packages that `nolpkit export` writes, as the judging systems' own tools see them:
// each version, with the supplementary tests and without, with a name, an author and a
// license given; then Kattis' verifier run on the legacy and 2023-07 ones
// (problemtools' verifyproblem, where NOLP_VERIFYPROBLEM names it, else on PATH) and
// BAPCtools on the 2025-09 one (bt, where NOLP_BT names it, else on PATH); a test is
// skipped where its tool is not. Accepted whole: no error and no warning, but for
// 2023-07 the verifier's notice that its support of that version is incomplete; every
// accepted submission AC, every other one the verdict of its folder, and the wrong ones
// that the data do not reject left out, as the closing message says. A lower-case
// answerer is added to the package before the tool runs, to show that case matters to
// the output validator.
#include <gtest/gtest.h>

#include <cctype>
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

// Where the supplementary tests come from.
enum class Extra {
  Folder,  // --extra DIR, as nolpkit extra wrote them
  Kit,     // the default: export writes its own
  None,    // --no-extra
};

struct Case {
  const char* format;
  Extra extra;
};

struct Exported {
  kittest::RunResult run;
  double seconds = 0;
};

// Exports the set into package with the case's options, the lower-case answerer added.
Exported Export(const Case& c, const fs::path& package, const fs::path& work) {
  std::vector<std::string> argv = {
      NOLPKIT_PATH, "export", package.string(), "-C", kittest::TestSet().string(), "--format",
      c.format, "--name", "Central symmetry", "--author", "Ann Setter", "--license", "cc by",
      // Four runs at a time: the tests run side by side, and
      // a run starved of the processor past its wall-clock
      // limit would count as too slow.
      "-j", "4"};
  if (c.extra == Extra::Folder) {
    // The supplementary tests as nolpkit extra writes them.
    fs::create_directory(work / "extra");
    for (const nolpkit::ExtraTest& t : nolpkit::ExtraTests(false)) {
      EXPECT_TRUE(kittest::WriteWhole(work / ("extra/" + t.inputName), t.input));
      EXPECT_TRUE(kittest::WriteWhole(work / ("extra/" + t.answerName), t.answer));
    }
    argv.push_back("--extra");
    argv.push_back(work / "extra");
  }
  if (c.extra == Extra::None) argv.push_back("--no-extra");
  nolpkit::SandboxOptions sandbox;
  std::string why;
  if (!nolpkit::SandboxAvailable(sandbox, &why)) argv.push_back("--unsafe");

  auto start = std::chrono::steady_clock::now();
  Exported exported{kittest::Run(argv), 0};
  exported.seconds = Since(start);
  if (exported.run.exitCode != 0) return exported;
  const fs::path lowercase =
      fs::path(NOLP_SOURCE_DIR) / "testing/package_submissions/wrong_answer/lowercase.py";
  fs::copy_file(lowercase, package / "submissions/wrong_answer/lowercase.py");
  return exported;
}

std::string ExtraName(Extra extra) {
  return extra == Extra::Folder ? " --extra DIR" : extra == Extra::None ? " --no-extra" : "";
}

// The catalogue's names of a folder that the package must hold, and the check that
// the wrong ones it leaves out are those the closing message names: all but the 3 that
// the 48 reject survive the 48, none the supplementary tests. The lower-case answerer is
// always there.
std::set<std::string> Expected(const char* folder, const Case& c, const std::string& exportOut,
                               const fs::path& package) {
  std::set<std::string> expected = Catalogue(folder);
  if (std::string(folder) != "wrong_answer") return expected;
  std::set<std::string> packaged = Under(package / "submissions" / folder);
  std::set<std::string> leftOut;
  for (const std::string& name : expected)
    if (!packaged.count(name)) {
      leftOut.insert(name);
      EXPECT_NE(exportOut.find("left out wrong_answer/" + name + ": right on every"),
                std::string::npos)
          << name;
    }
  EXPECT_EQ(leftOut.size(), c.extra == Extra::None ? expected.size() - 3 : 0u);
  for (const std::string& name : leftOut) expected.erase(name);
  expected.insert("lowercase.py");
  return expected;
}

const struct {
  const char* folder;
  const char* verdict;
} Kinds[] = {{"accepted", "AC"},
             {"wrong_answer", "WA"},
             {"time_limit_exceeded", "TLE"},
             {"run_time_error", "RTE"}};

class PackageVerified : public ::testing::TestWithParam<Case> {};

TEST_P(PackageVerified, WithoutErrorOrWarning) {
  const kittest::Tool verifier = kittest::FindTool("NOLP_VERIFYPROBLEM", "verifyproblem");
  if (verifier.misnamed) FAIL() << verifier.problem;
  if (verifier.path.empty()) GTEST_SKIP() << verifier.problem;
  const Case c = GetParam();
  kittest::TempFolder work;
  const fs::path package = work.path() / "nolp";  // a name of a-z and 0-9, as judges want
  const Exported exported = Export(c, package, work.path());
  ASSERT_EQ(exported.run.exitCode, 0) << exported.run.out << exported.run.err;

  auto start = std::chrono::steady_clock::now();
  kittest::RunResult run = kittest::Run({verifier.path.string(), package.string(), "-p", "config",
                                         "data", "validators", "submissions"});
  const double verifySeconds = Since(start);
  const std::string out = run.out + run.err;
  // The summary, for whoever reads the test's log.
  std::cout << "export " << c.format << ExtraName(c.extra) << ": " << exported.seconds << " s\n"
            << exported.run.out << "verifyproblem: " << verifySeconds << " s:\n";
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
  for (const auto& k : Kinds) {
    const std::set<std::string> packaged = Under(package / "submissions" / k.folder);
    EXPECT_EQ(packaged, Expected(k.folder, c, exported.run.out, package)) << k.folder;
    for (const std::string& name : packaged) {
      const std::string line = std::string(k.verdict) + " submission " + name + " ";
      const std::size_t at = out.find(line);
      EXPECT_NE(at, std::string::npos) << name;
      if (at == std::string::npos) continue;
      const std::string rest = out.substr(at, out.find('\n', at) - at);
      EXPECT_NE(rest.find(std::string("OK: ") + k.verdict), std::string::npos) << rest;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, PackageVerified,
                         ::testing::Values(Case{"legacy", Extra::Folder},
                                           Case{"legacy", Extra::None}, Case{"2023-07", Extra::Kit},
                                           Case{"2023-07", Extra::None}),
                         [](const auto& info) {
                           return std::string(info.param.format[0] == 'l' ? "legacy" : "v2023_07") +
                                  (info.param.extra == Extra::None ? "_set" : "_extra");
                         });

// The text without its terminal colour sequences (ESC [ ... letter).
std::string WithoutColours(const std::string& text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      i += 2;
      while (i < text.size() && !std::isalpha(static_cast<unsigned char>(text[i]))) ++i;
      continue;
    }
    plain += text[i];
  }
  return plain;
}

// The 2025-09 package as BAPCtools takes it, in a contest folder of its own: bt validate
// (every input valid, every answer accepted by the output validator, every invalid input
// refused), bt run (every submission the verdict of its folder) and, where TeX is
// installed, bt pdf, all with exit 0.
TEST(PackageForBapctools, ValidatesAndRunsTheFinishedVersion) {
  const kittest::Tool bt = kittest::FindTool("NOLP_BT", "bt");
  if (bt.misnamed) FAIL() << bt.problem;
  if (bt.path.empty()) GTEST_SKIP() << bt.problem;
  const Case c{"2025-09", Extra::Kit};
  kittest::TempFolder work;
  fs::create_directory(work / "contest");
  const fs::path package = work / "contest/nolp";
  const Exported exported = Export(c, package, work.path());
  ASSERT_EQ(exported.run.exitCode, 0) << exported.run.out << exported.run.err;
  std::cout << "export 2025-09: " << exported.seconds << " s\n" << exported.run.out;

  // bt pdf renders the statement where TeX is installed (latexmk on PATH).
  std::vector<const char*> commands = {"validate", "run"};
  if (!kittest::FindTool("NOLP_LATEXMK", "latexmk").path.empty()) commands.push_back("pdf");
  for (const char* command : commands) {
    auto start = std::chrono::steady_clock::now();
    // bt keeps the uuids of the problems it has seen, and warns of another folder that
    // holds the same one (an export the setter keeps, a test running beside): here it
    // sees this package alone.
    kittest::RunResult run = kittest::RunShell(
        "NOLP_BAPCTOOLS_CACHE='" + (work / "bt") + "' XDG_CONFIG_HOME='" + (work / "bt/config") +
            "' exec '" + bt.path.string() + "' " + command + " --no-bar",
        package);
    // bt colours its output where CI is set in the environment (it then leaves its
    // colour library's stripping off), so the escapes go before the words are sought.
    const std::string out = WithoutColours(run.out + run.err);
    std::cout << "bt " << command << ": " << Since(start) << " s, exit " << run.exitCode << ":\n"
              << out;
    EXPECT_EQ(run.exitCode, 0) << out;
    for (const char* word : {"ERROR", "WARNING", "crashed", "not properly rejected"})
      EXPECT_EQ(out.find(word), std::string::npos) << word << "\n" << out;
    if (std::string(command) == "validate") {
      EXPECT_NE(out.find("Invalidation: Done"), std::string::npos) << out;
      continue;
    }
    if (std::string(command) == "pdf") {
      EXPECT_NE(out.find("PDF written to nolp/problem.en.pdf"), std::string::npos) << out;
      continue;
    }
    // One line a submission: "wrong_answer/NAME:   WA 0.003s @ sample/2".
    for (const auto& k : Kinds) {
      const std::set<std::string> packaged = Under(package / "submissions" / k.folder);
      EXPECT_EQ(packaged, Expected(k.folder, c, exported.run.out, package)) << k.folder;
      for (const std::string& name : packaged) {
        const std::string head = std::string(k.folder) + "/" + name + ":";
        const std::size_t at = out.find(head);
        ASSERT_NE(at, std::string::npos) << head << "\n" << out;
        std::istringstream line(out.substr(at + head.size(), out.find('\n', at) - at));
        std::string verdict;
        line >> verdict;
        EXPECT_EQ(verdict, k.verdict) << head;
      }
    }
  }
}

}  // namespace
