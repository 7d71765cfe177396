// The package's content, gathered: tests read and checked, submissions chosen by what
// the packaged data make of them, the time limit measured.
#include "package/package_content.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "base/cache_store.h"
#include "base/read_open.h"
#include "base/safe_write.h"
#include "base/temp_folder.h"
#include "exit_status.h"
#include "set/extra_hacks.h"
#include "set/extra_tests.h"
#include "set/set_files.h"
#include "set/validator_source.h"
#include "trial/catalogue.h"
#include "trial/solution_run.h"

namespace nolpkit {

namespace fs = std::filesystem;

namespace {

// The largest file read whole: far above any test the validator accepts.
constexpr std::uintmax_t LargestFile = 64u << 20;

// Reads path whole. ExitUsage with message set when it cannot be read; ExitFailed when
// it is larger than limit (nothing beyond limit is read).
int ReadBounded(const fs::path& path, std::uintmax_t limit, std::string* bytes,
                std::string* message) {
  if (!ReadRegularFile(path, static_cast<std::size_t>(limit), bytes, message)) return ExitUsage;
  if (bytes->size() > limit) {
    *message = path.string() + ": larger than " + std::to_string(limit) + " bytes";
    return ExitFailed;
  }
  return ExitOk;
}

std::string TwoDigits(int k) {
  return std::to_string(100 + k).substr(1);
}

// A test's description, from what its files hold.
std::string Description(const TestStats& t) {
  const InputStats& in = t.input;
  return "test " + std::to_string(t.test) + " of " + std::to_string(TestCount) + " (nolp.i" +
         TwoDigits(t.test) + "): T = " + std::to_string(in.cases) + " cases, n from " +
         std::to_string(in.minPoints) + " to " + std::to_string(in.maxPoints) + " (" +
         std::to_string(in.points) + " points), " + std::to_string(t.yes) + " YES, " +
         std::to_string(t.no) + " NO";
}

int ReadSet(const fs::path& dir, PackageContent* content, std::string* message) {
  // Each file read once: the bytes checked are the bytes packaged.
  for (int k = 1; k <= TestCount; ++k) {
    TestStats stats;
    PackageTest t;
    int status = ExitOk;
    if ((status = ReadBounded(ShownPath(dir, InputName(k)), LargestFile, &t.input, message)) !=
            ExitOk ||
        (status = ReadBounded(ShownPath(dir, AnswerName(k)), LargestFile, &t.answer, message)) !=
            ExitOk ||
        (status = TestStatsOfBytes(dir, k, t.input, t.answer, &stats, message)) != ExitOk)
      return status;
    t.description = Description(stats);
    content->setDigests += Sha256Hex(t.input) + " " + Sha256Hex(t.answer) + "\n";
    content->tests.push_back(std::move(t));
  }
  return ExitOk;
}

// The test of kept counterexamples after the kit's own (nolpkit extra --hacks), which
// verify's rule has held to already: its three files read, its line ends those of the
// kit's tests before it.
int ReadHacksTest(const fs::path& dir, int number, bool lf, PackageTest* t, std::string* message) {
  int status = ExitOk;
  std::string description;
  if ((status = ReadBounded(dir / ExtraInputName(number), LargestFile, &t->input, message)) !=
          ExitOk ||
      (status = ReadBounded(dir / ExtraAnswerName(number), LargestFile, &t->answer, message)) !=
          ExitOk ||
      (status = ReadBounded(dir / ExtraDescriptionName(number), 4096, &description, message)) !=
          ExitOk)
    return status;
  const bool crlf = t->input.find("\r\n") != std::string::npos;
  if (crlf == lf) {
    *message = (dir / ExtraInputName(number)).string() +
               ": other line ends than the rest; nothing exported from a changed " +
               "supplementary test";
    return ExitFailed;
  }
  while (!description.empty() && (description.back() == '\n' || description.back() == '\r'))
    description.pop_back();
  t->description = description;
  return ExitOk;
}

// The supplementary tests of dir, which must be the kit's own: as many, and each file
// byte for byte one of ExtraTests' two forms (CR LF, or LF alone), the same form for all;
// after them, the test of kept counterexamples where dir holds one that holds to its rule.
int ReadExtra(const fs::path& dir, PackageContent* content, int* count, std::string* message) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    *message = dir.string() + ": not a folder (--extra names the folder of extra.i01 ...)";
    return ExitUsage;
  }
  const std::vector<ExtraTest> crlf = ExtraTests(false);
  const std::vector<ExtraTest> lf = ExtraTests(true);
  const int kits = static_cast<int>(crlf.size());
  int n = CountExtraTests(dir);
  std::string hacksFault;
  const bool hacks = n == kits + 1 && HoldsHacksTest(dir, n, &hacksFault);
  if (n == kits + 1 && !hacks && !hacksFault.empty()) {
    *message = (dir / ExtraInputName(n)).string() + ": " + hacksFault +
               "; nothing exported from a changed supplementary test";
    return ExitFailed;
  }
  if (n != kits && !hacks) {
    *message = dir.string() + ": " + std::to_string(n) + " supplementary tests, where nolpkit " +
               "extra writes " + std::to_string(crlf.size()) + "; write them again with " +
               "nolpkit extra";
    return n == 0 ? ExitUsage : ExitFailed;
  }
  int form = -1;  // 0: CR LF, 1: LF
  for (int k = 1; k <= kits; ++k) {
    // The kit's test of that name, and its description.
    std::size_t i = 0;
    while (i < crlf.size() && crlf[i].inputName != ExtraInputName(k)) ++i;
    if (i == crlf.size()) {
      *message = (dir / ExtraInputName(k)).string() + ": no supplementary test of nolpkit " +
                 "extra has that name";
      return ExitFailed;
    }
    PackageTest t;
    for (int f = 0; f < 2; ++f) {
      const fs::path path = dir / (f == 0 ? crlf[i].inputName : crlf[i].answerName);
      const std::string& asCrlf = f == 0 ? crlf[i].input : crlf[i].answer;
      const std::string& asLf = f == 0 ? lf[i].input : lf[i].answer;
      std::string bytes;
      int status = ReadBounded(path, asCrlf.size(), &bytes, message);
      if (status == ExitUsage) return status;
      int got = status != ExitOk ? -1 : bytes == asCrlf ? 0 : bytes == asLf ? 1 : -1;
      if (got < 0 || (form >= 0 && got != form)) {
        *message = path.string() + ": not the file nolpkit extra writes (" +
                   (got < 0 ? std::string("other bytes") : "other line ends than the rest") +
                   "); nothing exported from a changed supplementary test";
        return ExitFailed;
      }
      form = got;
      (f == 0 ? t.input : t.answer) = std::move(bytes);
    }
    t.description = crlf[i].description;
    content->tests.push_back(std::move(t));
  }
  if (hacks) {
    PackageTest t;
    int status = ReadHacksTest(dir, n, form == 1, &t, message);
    if (status != ExitOk) return status;
    content->tests.push_back(std::move(t));
  }
  *count = n;
  return ExitOk;
}

// The packaged tests written to folder as the package holds them, for the solutions to
// run on.
bool WritePackagedTests(const PackageContent& content, const fs::path& folder,
                        std::vector<TestPair>* tests, std::string* message) {
  PackageContent dataOnly = content;
  dataOnly.submissions.clear();
  dataOnly.metadata.timeLimit.reset();
  std::vector<PackageFile> files;
  if (!LayOutPackage(dataOnly, &files, message)) return false;
  std::map<std::string, std::string> digests;
  for (const PackageFile& f : files) {
    if (f.path.rfind("data/secret/", 0) != 0) continue;
    const std::string name = f.path.substr(12);
    if (!name.ends_with(".in") && !name.ends_with(".ans")) continue;
    if (!WriteNewFile(folder / name, f.bytes, message)) return false;
    digests[name] = CacheDigest(f.bytes);
    if (name.ends_with(".in"))
      tests->push_back({name.substr(0, name.size() - 3), folder / name, {}});
  }
  // The digests of the bytes written, so that the runs of both passes neither read nor
  // hash the files again.
  for (TestPair& t : *tests) {
    t.answer = folder / (t.name + ".ans");
    t.inputDigest = digests[t.name + ".in"];
    t.answerDigest = digests[t.name + ".ans"];
  }
  return true;
}

RunOptions Runs(const GatherOptions& options, std::vector<fs::path> solutions, double limit) {
  RunOptions r;
  r.solutions = std::move(solutions);
  r.timeLimit = limit;
  r.memoryMiB = static_cast<std::uint64_t>(options.metadata.memoryMiB);
  r.unsafe = options.unsafe;
  r.noCache = options.noCache;
  r.jobs = options.jobs;
  return r;
}

bool AddSubmission(const fs::path& solution, PackageContent* content, std::string* message) {
  std::string source;
  if (ReadBounded(solution, 1 << 20, &source, message) != ExitOk) return false;
  content->submissions.push_back(
      {CatalogueKind(solution) + "/" + solution.filename().string(), std::move(source)});
  return true;
}

// The content's start: the options' facts, the validator's source, the set's tests
// and the supplementary ones; ExitOk, or the exit status with message set.
int ReadTests(const GatherOptions& options, PackageContent* content, GatherReport* report,
              std::string* message) {
  content->format = options.format;
  content->crlf = options.crlf;
  content->metadata = options.metadata;
  content->validatorSource.assign(reinterpret_cast<const char*>(validatorSource),
                                  validatorSourceSize);
  if (content->validatorSource.empty()) {
    *message = "nolpkit was built without the validator's source";
    return ExitUsage;
  }
  int status = ReadSet(options.dir, content, message);
  if (status == ExitOk && options.extra && options.extraDir) {
    status = ReadExtra(*options.extraDir, content, &report->extraTests, message);
  } else if (status == ExitOk && options.extra) {
    for (const ExtraTest& e : ExtraTests(false))
      content->tests.push_back({e.input, e.answer, e.description});
    report->extraTests = static_cast<int>(content->tests.size()) - TestCount;
  }
  return status;
}

// The accepted solutions run on the packaged tests, each of which must accept them;
// the time limit is the one given or the format's rule on the slowest run. ExitOk, or
// the exit status with message set.
int MeasureLimit(const GatherOptions& options, const std::vector<fs::path>& accepted,
                 const std::vector<TestPair>& tests, PackageContent* content, GatherReport* report,
                 std::string* message) {
  Trial trial;
  if (!RunTrial(Runs(options, accepted, MeasuringLimitSeconds), tests, &trial, message))
    return ExitUsage;
  for (const TrialSolution& s : trial.solutions) {
    if (s.verdict != Verdict::AC) {
      *message = s.name + ": " + VerdictName(s.verdict) +
                 (s.firstFailure >= 0 ? " on test " + tests[s.firstFailure].name + ": " +
                                            s.cells[s.firstFailure].detail
                                      : std::string(": ") + s.compilerLines) +
                 "; an accepted solution must be accepted on every packaged test";
      return ExitFailed;
    }
    if (report->limitFrom.empty() || s.seconds > report->slowestSeconds) {
      report->limitFrom = CatalogueKind(s.path) + "/" + s.path.filename().string();
      report->slowestSeconds = s.seconds;
    }
  }
  report->limitGiven = options.metadata.timeLimit.has_value();
  if (report->limitGiven) {
    report->timeLimit = *options.metadata.timeLimit;
  } else {
    report->timeLimit = PackageTimeLimit(report->slowestSeconds, options.format);
    content->metadata.timeLimit = report->timeLimit;
  }
  return ExitOk;
}

// The wrong solutions judged with the package's own limit: kept when they get the
// verdict of their folder. kept (the accepted ones) gains them; false with message
// set when they cannot be run.
bool JudgeWrong(const GatherOptions& options, const std::vector<fs::path>& wrong,
                const std::vector<TestPair>& tests, std::vector<fs::path>* kept,
                GatherReport* report, std::string* message) {
  Trial wrongTrial;
  if (!RunTrial(Runs(options, wrong, report->timeLimit), tests, &wrongTrial, message)) return false;
  for (std::size_t i = 0; i < wrong.size(); ++i) {
    const TrialSolution& s = wrongTrial.solutions[i];
    const std::string name = wrong[i].filename().string();
    if (s.verdict == Verdict::WA) {
      kept->push_back(wrong[i]);
      ++report->wrongKept;
    } else if (s.verdict == Verdict::AC) {
      report->leftOut.push_back(name + ": right on every packaged test");
    } else {
      report->leftOut.push_back(name + ": " + VerdictName(s.verdict) +
                                " on the packaged tests, not the wrong answer of its folder");
    }
  }
  return true;
}

}  // namespace

int GatherPackage(const GatherOptions& options, PackageContent* content, GatherReport* report,
                  std::string* message) {
  *content = PackageContent{};
  *report = GatherReport{};
  int status = ReadTests(options, content, report, message);
  if (status != ExitOk) return status;

  std::vector<fs::path> accepted, wrong, others;
  for (const fs::path& s : CatalogueSolutions(options.catalogue)) {
    const std::string kind = CatalogueKind(s);
    (kind == "accepted" ? accepted : kind == "wrong_answer" ? wrong : others).push_back(s);
  }
  if (accepted.empty()) {
    *message = options.catalogue.string() + ": no accepted solution to measure the time limit by";
    return ExitUsage;
  }

  TempFolder data;
  if (!data.Make(message)) return ExitUsage;
  std::vector<TestPair> tests;
  if (!WritePackagedTests(*content, data.path(), &tests, message)) return ExitUsage;
  status = MeasureLimit(options, accepted, tests, content, report, message);
  if (status != ExitOk) return status;
  std::vector<fs::path> kept = accepted;
  if (!JudgeWrong(options, wrong, tests, &kept, report, message)) return ExitUsage;
  kept.insert(kept.end(), others.begin(), others.end());
  std::sort(kept.begin(), kept.end());
  for (const fs::path& s : kept)
    if (!AddSubmission(s, content, message)) return ExitUsage;
  return ExitOk;
}

}  // namespace nolpkit
