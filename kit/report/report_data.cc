// report's figures. Each test is read once through the validator, its cases judged by
// the second judge on the way (check's pass), and the cases the viewer draws kept then;
// the statistics come through ReadTestStats as stats reads them, verify's comparison
// through CompareSets, the strength from a trial of the catalogue.
#include "report/report_data.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "base/descriptor.h"
#include "base/messages.h"
#include "base/parallel.h"
#include "base/program_run.h"
#include "base/read_open.h"
#include "base/temp_folder.h"
#include "exit_status.h"
#include "report/stats_svg.h"
#include "set/answer_file.h"
#include "set/compare_sets.h"
#include "set/extra_tests.h"
#include "set/file_digest.h"
#include "set/fresh_set.h"
#include "set/second_judge.h"
#include "set/set_files.h"
#include "set/validator.h"
#include "trial/catalogue.h"
#include "trial/solution_run.h"
#include "trial/strength_matrix.h"
#include "version.h"

namespace nolpkit {

namespace fs = std::filesystem;

namespace {

// A case kept for the viewer.
struct KeptCase {
  std::uint32_t index = 0;  // from 1
  bool judgedYes = false;
  std::vector<std::int32_t> coords;
};

// What one pass over a test came to.
struct Scan {
  std::string name;  // the input's name: "nolp.i07", "extra.i02"
  fs::path input, answer;
  bool valid = false;
  std::string fault;  // the validator's, the answer reader's or the disagreement
  InputStats stats;
  std::vector<bool> judged;  // the second judge's answers
  bool answered = false;     // the answer file was read
  std::vector<bool> given;   // its answers
  bool agrees = false;
  std::vector<KeptCase> kept;
  std::string ioError;  // set when a file is there but cannot be read: no verdict then
};

// Reads the test: every case judged; kept, the first YES and the first NO case, or
// with budget every case while *budget points are left (then taken off it).
void ScanTest(Scan* s, std::uint64_t* budget) {
  bool haveYes = false, haveNo = false;
  CaseVisitor visit = [&](const std::int32_t* coords, std::uint32_t n) {
    const bool yes = IsSymmetric(coords, n);
    s->judged.push_back(yes);
    bool keep = budget != nullptr ? n <= *budget : !(yes ? haveYes : haveNo);
    if (!keep) return;
    (yes ? haveYes : haveNo) = true;
    if (budget != nullptr) *budget -= n;
    s->kept.push_back({static_cast<std::uint32_t>(s->judged.size()), yes,
                       std::vector<std::int32_t>(coords, coords + 3 * std::size_t{n})});
  };
  bool readable = true;
  s->valid = ValidateInputFile(s->input, false, &s->stats, &s->fault, &readable, visit);
  if (!s->valid) {
    if (!readable && SomethingAt(s->input)) s->ioError = s->fault;
    s->kept.clear();
    return;
  }
  // An answer file that cannot be opened as a regular file is no verdict's business.
  {
    std::string why;
    Fd probe(OpenRegularForReading(s->answer, &why));
    if (probe.fd < 0 && SomethingAt(s->answer)) {
      s->ioError = why;
      s->fault = why;
      return;
    }
  }
  s->answered = ReadAnswerFile(s->answer, s->stats.cases, &s->given, &s->fault);
  if (!s->answered) return;
  for (std::size_t i = 0; i < s->judged.size(); ++i) {
    if (s->judged[i] == s->given[i]) continue;
    s->fault = s->answer.filename().string() + ":" + std::to_string(i + 1) +
               ": the second judge says " + (s->judged[i] ? "YES" : "NO") + ", the file says " +
               (s->given[i] ? "YES" : "NO");
    return;
  }
  s->agrees = true;
}

// The 48 side by side, each keeping two cases.
std::vector<Scan> ScanSet(std::vector<Scan> scans) {
  ForEachIndex(scans.size(), [&](std::size_t i) { ScanTest(&scans[i], nullptr); });
  return scans;
}

// The supplementary tests in turn, keeping their cases while budget points allow, so
// that what they hold bounds neither memory nor the page.
std::vector<Scan> ScanExtra(std::vector<Scan> scans, std::uint64_t budget) {
  for (Scan& s : scans) ScanTest(&s, &budget);
  return scans;
}

// The validate and check verdicts of a list of tests.
void AddScanVerdicts(const std::vector<Scan>& scans, const std::string& subject, ReportData* data) {
  ReportVerdict validate{"validate", subject, true, 0, 0, "files", ""};
  ReportVerdict check{"check", subject, true, 0, 0, "tests", ""};
  for (const Scan& s : scans) {
    validate.total += 1;
    check.total += 1;
    validate.good += s.valid;
    check.good += s.agrees;
    if (!s.valid && validate.detail.empty()) validate.detail = s.fault;
    if (!s.agrees && check.detail.empty()) check.detail = s.fault;
  }
  validate.passed = validate.good == validate.total;
  check.passed = check.good == check.total;
  data->verdicts.push_back(validate);
  data->verdicts.push_back(check);
}

// verify of the set: the 96 files against a fresh run of the generator, the first
// difference as CompareSets tells it.
ReportVerdict VerifySet(const Context& context, const fs::path& dir, std::string* ioError) {
  ReportVerdict v{"verify", "the set", false, 0, 2 * TestCount, "files", ""};
  SignalGuard guard;
  TempFolder fresh;
  fs::path generator;
  std::string message;
  bool ran = false;
  if (!MakeFreshSet(context.self, &fresh, &generator, &message, &ran)) {
    v.detail = message;
    if (!ran) *ioError = message;  // the generator could not be run: no verdict
  } else {
    char* lines = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&lines, &size);
    int status = ExitUsage;
    if (out == nullptr) {
      message = "no room for the comparison";
    } else {
      status = CompareSets(fresh.path(), dir, out, &message);
      std::fclose(out);
    }
    std::string told(lines != nullptr ? lines : "", size);
    std::free(lines);
    if (status == ExitUsage) {
      v.detail = message;
      *ioError = message;
    } else {
      // A line for each file that is missing or differs, then a summary line.
      std::uint32_t differing = 0;
      for (std::size_t at = 0; at < told.size(); at = told.find('\n', at) + 1) {
        if (told.compare(at, 8, "verify: ") != 0) ++differing;
        if (told.find('\n', at) == std::string::npos) break;
      }
      v.good = v.total - std::min(differing, v.total);
      v.passed = status == ExitOk;
      if (!v.passed) v.detail = told.substr(0, told.find('\n'));
    }
  }
  fresh.Remove();
  if (PendingSignal() != 0) RaisePendingSignal();
  while (!v.detail.empty() && v.detail.back() == '\n') v.detail.pop_back();
  return v;
}

// The supplementary tests' files against the kit's own, byte for byte: verify --extra's
// comparison, all three files of each test.
ReportVerdict CompareWithKit(const fs::path& extra, std::string* ioError) {
  ReportVerdict v{"verify",
                  "the supplementary tests, against the kit's",
                  false,
                  0,
                  3 * static_cast<std::uint32_t>(ExtraTests(false).size()),
                  "files",
                  ""};
  SignalGuard guard;
  TempFolder scratch;
  std::string message;
  int status = ExitUsage;
  char* lines = nullptr;
  std::size_t size = 0;
  if (scratch.Make(&message)) {
    std::FILE* out = open_memstream(&lines, &size);
    bool lf = false;
    if (out == nullptr) {
      message = "no room for the comparison";
    } else {
      status = CompareExtraWithKit(extra, scratch.path() / "extra", out, &lf, &message);
      std::fclose(out);
    }
  }
  std::string told(lines != nullptr ? lines : "", size);
  std::free(lines);
  scratch.Remove();
  if (PendingSignal() != 0) RaisePendingSignal();
  if (status == ExitUsage) {
    v.detail = message;
    *ioError = message;
    return v;
  }
  // A line for each file that is missing or differs, then a summary line.
  std::uint32_t differing = 0;
  for (std::size_t at = 0; at < told.size(); at = told.find('\n', at) + 1) {
    if (told.compare(at, 8, "verify: ") != 0) ++differing;
    if (told.find('\n', at) == std::string::npos) break;
  }
  v.good = v.total - std::min(differing, v.total);
  v.passed = status == ExitOk;
  if (!v.passed) v.detail = told.substr(0, told.find('\n'));
  return v;
}

ReportStatsRow StatsRow(const std::string& name, const TestStats& t) {
  ReportStatsRow r;
  r.test = name;
  r.cases = t.input.cases;
  r.leastN = t.input.minPoints;
  r.mostN = t.input.maxPoints;
  r.points = t.input.points;
  r.yes = t.yes;
  r.no = t.no;
  r.inputBytes = t.input.bytes;
  r.answerBytes = t.answerBytes;
  r.leastCoordinate = t.input.minCoord;
  r.greatestCoordinate = t.input.maxCoord;
  return r;
}

// The statistics of the 48 tests as stats gives them, and its picture; nothing when a
// test cannot be read (its verdicts say why).
void AddStats(const fs::path& dir, ReportData* data, std::string* ioError) {
  std::vector<TestStats> tests(TestCount);
  std::vector<int> status(TestCount);
  std::vector<std::string> messages(TestCount);
  ForEachIndex(TestCount, [&](std::size_t i) {
    status[i] = ReadTestStats(dir, static_cast<int>(i) + 1, &tests[i], &messages[i]);
  });
  for (int k = 1; k <= TestCount; ++k) {
    // A test that cannot be read though its files are there: no page without it.
    if (status[k - 1] == ExitUsage && ioError->empty() && SomethingAt(dir / InputName(k)) &&
        SomethingAt(dir / AnswerName(k)))
      *ioError = messages[k - 1];
  }
  if (std::any_of(status.begin(), status.end(), [](int s) { return s != ExitOk; })) return;
  for (const TestStats& t : tests) data->stats.push_back(StatsRow(std::to_string(t.test), t));
  const TestStats all = TotalStats(tests);
  data->statsTotal = StatsRow("total", all);
  data->hasStatsTotal = true;
  data->charts.push_back(
      {"Above, the cases of each test, YES below NO; below, its least to most "
       "n: the picture of nolpkit stats --svg.",
       StatsSvg(tests, all, StatsWarnings(tests))});
}

// The figures the generator publishes beside those of the set.
void AddFigures(const fs::path& dir, const std::vector<Scan>& set, ReportData* data) {
  std::uint64_t cases = 0, yes = 0, bytes = 0, files = 0;
  std::error_code ec;
  for (int k = 1; k <= TestCount; ++k) {
    for (const fs::path& file : {dir / InputName(k), dir / AnswerName(k)})
      if (fs::is_regular_file(file, ec)) ++files;
    std::uint64_t size = fs::file_size(dir / InputName(k), ec);
    if (!ec) bytes += size;
  }
  for (const Scan& s : set) {
    cases += s.stats.cases;
    if (s.answered)
      yes += static_cast<std::uint64_t>(std::count(s.given.begin(), s.given.end(), true));
  }
  std::string md5, message;
  if (!FileDigest(dir / InputName(1), DigestKind::Md5, &md5, &message)) md5 = message;
  auto shown = [](std::uint64_t n) { return WithThousands(static_cast<std::int64_t>(n)); };
  data->figures = {
      {"files", shown(2 * TestCount), shown(files)},
      {"cases", shown(PublishedCases), shown(cases)},
      {"YES answers", shown(PublishedYes), shown(yes)},
      {"input bytes", shown(PublishedInputBytes), shown(bytes)},
      {"MD5 of " + InputName(1), PublishedFirstMd5, md5},
  };
}

void AddDigests(const std::vector<fs::path>& files, ReportData* data, std::string* ioError) {
  std::vector<ReportDigest> digests(files.size());
  std::vector<char> unreadable(files.size(), 0);
  ForEachIndex(files.size(), [&](std::size_t i) {
    std::string message;
    digests[i].file = files[i].filename().string();
    if (!FileDigest(files[i], DigestKind::Sha256, &digests[i].sha256, &message)) {
      digests[i].sha256 = message;
      unreadable[i] = SomethingAt(files[i]);
    }
  });
  for (std::size_t i = 0; i < files.size(); ++i)
    if (unreadable[i] && ioError->empty()) *ioError = digests[i].sha256;
  data->digests = std::move(digests);
}

// The one line of a catalogue solution's opening comment that names its mistake (the
// sentence after "Mistake:"), or its first sentence: "Accepted", "Crashes".
std::string SolutionNote(const fs::path& source) {
  std::string head, ignored;
  if (!ReadRegularFile(source, 1 << 14, &head, &ignored)) head.clear();
  std::istringstream in(head);
  std::string text, line;
  for (int lines = 0; lines < 12 && std::getline(in, line); ++lines) {
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) break;
    if (line.compare(start, 2, "//") == 0) {
      start += 2;
    } else if (line.compare(start, 2, "#!") == 0) {
      continue;
    } else if (line[start] == '#') {
      start += 1;
    } else {
      break;
    }
    text += (text.empty() ? "" : " ") + line.substr(std::min(line.size(), start + 1));
  }
  std::size_t mistake = text.find("Mistake: ");
  std::size_t from = mistake == std::string::npos ? 0 : mistake + 9;
  std::size_t end = text.find(". ", from);
  if (end == std::string::npos) end = text.find_last_of('.');
  std::string note =
      text.substr(from, end == std::string::npos || end < from ? std::string::npos : end - from);
  if (note.size() > 200) note = note.substr(0, 197) + "...";
  return note;
}

bool AddStrength(const Context& context, const ReportGathering& what, const std::vector<Scan>& set,
                 const std::vector<Scan>& extra, ReportData* data, std::string* message,
                 std::FILE* progress) {
  fs::path folder;
  if (!FindCatalogue(context, &folder, message)) return false;
  RunOptions options;
  options.solutions = CatalogueSolutions(folder);
  options.unsafe = what.unsafe;
  options.noCache = what.noCache;
  options.jobs = what.jobs;
  std::vector<TestPair> pairs;
  for (const std::vector<Scan>* tests : {&set, &extra})
    for (const Scan& s : *tests) pairs.push_back({s.name, s.input, s.answer});
  if (progress != nullptr) {
    std::fprintf(progress,
                 "nolpkit report: running the catalogue's %zu solutions on %zu tests, %u side "
                 "by side\n",
                 options.solutions.size(), pairs.size(),
                 what.jobs != 0 ? what.jobs : UsableProcessors());
    std::fflush(progress);
  }
  Trial trial;
  if (!RunTrial(options, pairs, &trial, message)) return false;
  if (const std::string cache = CacheSummary(trial); progress != nullptr && !cache.empty())
    std::fprintf(progress, "nolpkit report: %s\n", cache.c_str());

  ReportStrength& s = data->strength;
  s.present = true;
  s.codes = {{"AC", "accepted", ReportOutcome::Accepted},
             {"WA", "wrong answer", ReportOutcome::Rejected},
             {"TLE", "time limit exceeded", ReportOutcome::Rejected},
             {"RTE", "run-time error", ReportOutcome::Rejected},
             {"MLE", "memory limit exceeded", ReportOutcome::Rejected},
             {"OLE", "output limit exceeded", ReportOutcome::Rejected},
             {"CE", "did not compile: no verdict", ReportOutcome::Failed}};
  for (const TrialSolution& solution : trial.solutions) {
    const std::string kind = CatalogueKind(solution.path);
    // A wrong solution's note is its mistake; the others' say their kind as well.
    const std::string note = SolutionNote(solution.path);
    s.solutions.push_back({solution.path.filename().string(),
                           kind == "wrong_answer" ? note : kind + ": " + note, kind == "accepted",
                           false});
  }
  for (std::size_t t = 0; t < pairs.size(); ++t) {
    s.tests.push_back(pairs[t].name);
    std::vector<std::string> row;
    for (const TrialSolution& solution : trial.solutions)
      row.push_back(solution.compileError ? "CE" : VerdictName(solution.cells[t].verdict));
    s.cells.push_back(std::move(row));
  }
  // The marks are strength's own, so that the page and the terminal say the same.
  const StrengthMatrix matrix = MeasureStrength(trial, pairs.size());
  for (std::size_t w : matrix.survivors) s.solutions[matrix.wrong[w]].survivor = true;
  s.rejectsNothingAlone.assign(pairs.size(), false);
  for (std::size_t t : matrix.redundant) s.rejectsNothingAlone[t] = true;
  return true;
}

ReportCase Embedded(const Scan& s, const KeptCase& kept, const std::string& note) {
  const bool yes = s.answered ? s.given[kept.index - 1] : kept.judgedYes;
  return {s.name, kept.index, yes, kept.coords, CountUnmatched(kept.coords), note};
}

// The viewer's cases: the first YES and the first NO of each test, then the
// supplementary tests' cases that were kept.
void AddCases(const std::vector<Scan>& set, const std::vector<Scan>& extra, ReportData* data) {
  std::uint64_t points = 0;
  for (const Scan& s : set) {
    for (const KeptCase& kept : s.kept) {
      data->cases.push_back(Embedded(s, kept, kept.judgedYes ? "first YES" : "first NO"));
      points += kept.coords.size() / 3;
    }
  }
  // The supplementary tests kept what fits (ScanExtra); the rest is left out.
  std::uint64_t left = 0;
  for (const Scan& s : extra) {
    left += s.stats.cases - std::min<std::uint64_t>(s.stats.cases, s.kept.size());
    for (const KeptCase& kept : s.kept) {
      const std::uint64_t n = kept.coords.size() / 3;
      const bool near = !kept.judgedYes && CountUnmatched(kept.coords) * 10 <= n;
      data->cases.push_back(Embedded(s, kept,
                                     kept.judgedYes ? "symmetric"
                                     : near         ? "near miss"
                                                    : ""));
      points += n;
    }
  }
  data->casesNote = "Embedded: the first YES and the first NO case of each of the " +
                    std::to_string(set.size()) + " tests";
  if (!extra.empty()) data->casesNote += ", and every case of the supplementary tests";
  data->casesNote += "; " + WithThousands(static_cast<std::int64_t>(data->cases.size())) +
                     " cases, " + WithThousands(static_cast<std::int64_t>(points)) + " points.";
  if (left > 0)
    data->casesNote += " " + WithThousands(static_cast<std::int64_t>(left)) +
                       " cases of the supplementary tests are left out to keep the page small.";
}

// The tests 1 to count in dir, their files named by inputName and answerName.
std::vector<Scan> Scans(const fs::path& dir, int count, std::string (*inputName)(int),
                        std::string (*answerName)(int)) {
  std::vector<Scan> scans(count);
  for (int k = 1; k <= count; ++k) {
    scans[k - 1].name = inputName(k);
    scans[k - 1].input = dir / inputName(k);
    scans[k - 1].answer = dir / answerName(k);
  }
  return scans;
}

}  // namespace

std::vector<fs::path> ReportInputs(const Context& context, const ReportGathering& what) {
  std::vector<fs::path> inputs = SetFiles(what.dir);
  if (!what.extra.empty()) {
    // All three files of every test, there or not: the page compares them all.
    const int count = std::max<int>(CountExtraTests(what.extra), ExtraTests(false).size());
    for (int k = 1; k <= count; ++k)
      for (const std::string& name :
           {ExtraInputName(k), ExtraAnswerName(k), ExtraDescriptionName(k)})
        inputs.push_back(what.extra / name);
  }
  // Every file of the catalogue, run or not: none is the kit's to replace.
  fs::path folder;
  std::string ignored;
  if (FindCatalogue(context, &folder, &ignored)) {
    std::error_code ec;
    std::size_t seen = 0;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end && seen < 100000;
         it.increment(ec), ++seen)
      if (!it->is_directory(ec)) inputs.push_back(it->path());
  }
  return inputs;
}

bool GatherReport(const Context& context, const ReportGathering& what, ReportData* data,
                  std::string* message, std::FILE* progress) {
  int extraCount = 0;
  if (!what.extra.empty()) {
    extraCount = CountExtraTests(what.extra);
    if (extraCount == 0) {
      *message =
          what.extra.string() + " holds no supplementary tests (no " + ExtraInputName(1) + ")";
      return false;
    }
  }
  data->title = "nolp test set";
  data->subtitle = "Made by nolpkit " NOLPKIT_VERSION " report from the set in " +
                   what.dir.string() +
                   (what.extra.empty() ? std::string()
                                       : " and the supplementary tests in " + what.extra.string()) +
                   ".";

  const std::vector<Scan> set = ScanSet(Scans(what.dir, TestCount, InputName, AnswerName));
  std::uint64_t setPoints = 0;
  for (const Scan& s : set)
    for (const KeptCase& kept : s.kept) setPoints += kept.coords.size() / 3;
  const std::vector<Scan> extra =
      ScanExtra(Scans(what.extra, extraCount, ExtraInputName, ExtraAnswerName),
                what.casePoints - std::min(what.casePoints, setPoints));
  // A file that is there and cannot be read (no descriptor left, no permission, a
  // FIFO) leaves no verdict to give: the page is not written.
  std::string ioError;
  for (const std::vector<Scan>* tests : {&set, &extra})
    for (const Scan& s : *tests)
      if (ioError.empty() && !s.ioError.empty()) ioError = s.ioError;
  AddScanVerdicts(set, "the set", data);
  if (ioError.empty()) data->verdicts.push_back(VerifySet(context, what.dir, &ioError));
  if (extraCount > 0 && ioError.empty()) {
    AddScanVerdicts(extra, "the supplementary tests", data);
    data->verdicts.push_back(CompareWithKit(what.extra, &ioError));
  }
  AddFigures(what.dir, set, data);
  if (ioError.empty()) AddStats(what.dir, data, &ioError);
  if (!ioError.empty()) {
    *message = ioError;
    return false;
  }

  const std::vector<ExtraTest> kit = ExtraTests(false);
  for (const Scan& s : extra) {
    if (!s.valid) continue;
    std::uint32_t yes = 0;
    for (std::size_t i = 0; i < s.judged.size(); ++i) yes += s.answered ? s.given[i] : s.judged[i];
    const int k = static_cast<int>(&s - extra.data()) + 1;
    std::string targets = static_cast<std::size_t>(k) <= kit.size() ? kit[k - 1].description : "";
    data->extraTests.push_back(
        {s.name, s.stats.cases, s.stats.minPoints, s.stats.maxPoints, yes, targets});
  }

  std::vector<fs::path> files;
  for (const Scan& s : set) files.insert(files.end(), {s.input, s.answer});
  for (const Scan& s : extra) files.insert(files.end(), {s.input, s.answer});
  AddDigests(files, data, &ioError);
  if (!ioError.empty()) {
    *message = ioError;
    return false;
  }

  if (what.strength) {
    if (!AddStrength(context, what, set, extra, data, message, progress)) return false;
  }
  AddCases(set, extra, data);
  return true;
}

}  // namespace nolpkit
