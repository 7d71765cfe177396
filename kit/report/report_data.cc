// report's figures. Each test is read once through the validator, its cases judged by
// the second judge on the way (check's pass), and the cases the viewer draws kept then;
// the statistics come through ReadTestStats as stats reads them, verify's comparison
// through CompareSets, the strength from a trial of the catalogue.
#include "report/report_data.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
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
  std::string note;  // why it is kept, when not for its test's first cases
};

// What one pass over a test came to.
struct Scan {
  std::string name;  // the input's name: "nolp.i07", "extra.i02"
  fs::path input, answer;
  bool valid = false;
  std::string fault;      // the validator's, the answer reader's or the disagreement
  std::string faultFile;  // the file fault is of: the input or the answer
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
                       std::vector<std::int32_t>(coords, coords + 3 * std::size_t{n}), ""});
  };
  bool readable = true;
  s->valid = ValidateInputFile(s->input, false, &s->stats, &s->fault, &readable, visit);
  s->faultFile = s->input.string();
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
  s->faultFile = s->answer.string();
  s->answered = ReadAnswerFile(s->answer, s->stats.cases, &s->given, &s->fault);
  if (!s->answered) return;
  for (std::size_t i = 0; i < s->judged.size(); ++i) {
    if (s->judged[i] == s->given[i]) continue;
    s->fault = DisagreementFault(s->answer.string(), i + 1, s->judged[i], s->given[i]);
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

// The validate and check verdicts of a list of tests: every fault, and the last line
// the command would print.
void AddScanVerdicts(const std::vector<Scan>& scans, const std::string& subject, ReportData* data) {
  ReportVerdict validate{"validate", subject, true, 0, 0, "files", "", {}};
  ReportVerdict check{"check", subject, true, 0, 0, "tests", "", {}};
  for (const Scan& s : scans) {
    validate.total += 1;
    check.total += 1;
    validate.good += s.valid;
    check.good += s.agrees;
    if (!s.valid) validate.faults.push_back(FaultOf(s.fault, {s.faultFile}));
    if (!s.agrees) check.faults.push_back(FaultOf(s.fault, {s.faultFile}));
  }
  validate.passed = validate.good == validate.total;
  check.passed = check.good == check.total;
  const std::string files = std::to_string(validate.total) + " files";
  validate.summary = validate.passed ? files + " valid"
                                     : std::to_string(validate.total - validate.good) + " of " +
                                           files + " invalid";
  const std::string tests = std::to_string(check.total) + " tests";
  check.summary = check.passed
                      ? "all " + tests + " agree"
                      : std::to_string(check.total - check.good) + " of " + tests + " do not agree";
  data->verdicts.push_back(validate);
  data->verdicts.push_back(check);
}

// A comparison's lines as verify prints them: one for each file that is missing or
// differs, each a fault of one of files, then the summary line.
void ComparisonFaults(const std::string& told, const std::vector<std::string>& files,
                      ReportVerdict* v) {
  std::uint32_t differing = 0;
  std::size_t at = 0;
  while (at < told.size()) {
    std::size_t end = told.find('\n', at);
    if (end == std::string::npos) end = told.size();
    const std::string line = told.substr(at, end - at);
    at = end + 1;
    if (line.empty()) continue;
    if (line.compare(0, 8, "verify: ") == 0) {
      v->summary = line;
      continue;
    }
    ++differing;
    v->faults.push_back(FaultOf(line, files));
  }
  v->good = v->total - std::min(differing, v->total);
}

std::vector<std::string> Strings(const std::vector<fs::path>& paths) {
  std::vector<std::string> out;
  for (const fs::path& p : paths) out.push_back(p.string());
  return out;
}

// verify of the set: the 96 files against a fresh run of the generator, the first
// difference as CompareSets tells it.
ReportVerdict VerifySet(const Context& context, const fs::path& dir, std::string* ioError) {
  ReportVerdict v{"verify", "the set", false, 0, 2 * TestCount, "files", "", {}};
  SignalGuard guard;
  TempFolder fresh;
  fs::path generator;
  std::string message;
  bool ran = false;
  if (!MakeFreshSet(context.self, &fresh, &generator, &message, &ran)) {
    v.summary = message;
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
      v.summary = message;
      *ioError = message;
    } else {
      ComparisonFaults(told, Strings(SetFiles(dir)), &v);
      v.passed = status == ExitOk;
      if (v.passed) v.summary = "verify: all " + std::to_string(v.total) + " files identical";
    }
  }
  fresh.Remove();
  if (PendingSignal() != 0) RaisePendingSignal();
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
                  "",
                  {}};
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
    v.summary = message;
    *ioError = message;
    return v;
  }
  std::vector<std::string> files;
  const int count = std::max<int>(CountExtraTests(extra), ExtraTests(false).size());
  for (int k = 1; k <= count; ++k)
    for (const std::string& name : {ExtraInputName(k), ExtraAnswerName(k), ExtraDescriptionName(k)})
      files.push_back(ShownPath(extra, name).string());
  ComparisonFaults(told, files, &v);
  v.passed = status == ExitOk;
  if (v.passed)
    v.summary = "verify: all " + std::to_string(v.total) + " supplementary files identical";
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

// The statistics of the 48 tests as stats gives them, and its picture. A test that is
// not valid is a row that says why, and the totals and the picture are of the others.
void AddStats(const fs::path& dir, ReportData* data, std::string* ioError) {
  std::vector<TestStats> tests(TestCount);
  std::vector<int> status(TestCount);
  std::vector<std::string> messages(TestCount);
  ForEachIndex(TestCount, [&](std::size_t i) {
    status[i] = ReadTestStats(dir, static_cast<int>(i) + 1, &tests[i], &messages[i]);
  });
  std::vector<TestStats> read;
  std::vector<int> unread;
  std::string leftOut;
  for (int k = 1; k <= TestCount; ++k) {
    // A test that cannot be read though its files are there: no page without it.
    if (status[k - 1] == ExitUsage && ioError->empty() && SomethingAt(dir / InputName(k)) &&
        SomethingAt(dir / AnswerName(k)))
      *ioError = messages[k - 1];
    if (status[k - 1] == ExitOk) {
      read.push_back(tests[k - 1]);
      data->stats.push_back(StatsRow(std::to_string(k), tests[k - 1]));
      continue;
    }
    ReportStatsRow row;
    row.test = std::to_string(k);
    row.read = false;
    row.fault = FaultOf(messages[k - 1], {ShownPath(dir, InputName(k)).string(),
                                          ShownPath(dir, AnswerName(k)).string()});
    data->stats.push_back(row);
    unread.push_back(k);
    leftOut += (leftOut.empty() ? "" : ", ") + InputName(k);
  }
  if (read.empty()) {
    data->statsNote = "No test could be read: there is nothing to count.";
    return;
  }
  const TestStats all = TotalStats(read);
  data->statsTotal = StatsRow("total", all);
  data->hasStatsTotal = true;
  if (!unread.empty())
    data->statsNote = "Not read, so left out of the totals and the picture: " + leftOut + " (" +
                      std::to_string(unread.size()) + " of " + std::to_string(TestCount) +
                      " tests; the row says why).";
  data->charts.push_back(
      {"Above, the cases of each test, YES (solid) below NO (hatched); below, its least to "
       "most n: the picture of nolpkit stats --svg.",
       StatsSvg(read, all, StatsWarnings(read), unread)});
}

// The figures the generator publishes beside those of the set. A figure that needs a
// test that could not be read is not compared, and says which were left out.
void AddFigures(const fs::path& dir, const std::vector<Scan>& set, ReportData* data) {
  std::uint64_t cases = 0, yes = 0, bytes = 0, files = 0;
  std::uint32_t casesRead = 0, answersRead = 0;
  std::string casesLeft, answersLeft;
  std::error_code ec;
  for (int k = 1; k <= TestCount; ++k) {
    for (const fs::path& file : {dir / InputName(k), dir / AnswerName(k)})
      if (fs::is_regular_file(file, ec)) ++files;
    std::uint64_t size = fs::file_size(dir / InputName(k), ec);
    if (!ec) bytes += size;
  }
  for (const Scan& s : set) {
    if (s.valid) {
      cases += s.stats.cases;
      ++casesRead;
    } else {
      casesLeft += (casesLeft.empty() ? "" : ", ") + s.name;
    }
    if (s.answered) {
      yes += static_cast<std::uint64_t>(std::count(s.given.begin(), s.given.end(), true));
      ++answersRead;
    } else {
      answersLeft += (answersLeft.empty() ? "" : ", ") + s.answer.filename().string();
    }
  }
  std::string md5, message;
  if (!FileDigest(dir / InputName(1), DigestKind::Md5, &md5, &message)) md5 = message;
  auto shown = [](std::uint64_t n) { return WithThousands(static_cast<std::int64_t>(n)); };
  auto of = [&](std::uint64_t n, std::uint32_t read) {
    return read == set.size() ? shown(n)
                              : shown(n) + " in " + std::to_string(read) + " of " +
                                    std::to_string(set.size()) + " tests";
  };
  auto left = [](const std::string& names, const char* why) {
    return names.empty() ? std::string() : "left out: " + names + " (" + why + ")";
  };
  data->figures = {
      {"files", shown(2 * TestCount), shown(files), ""},
      {"cases", shown(PublishedCases), of(cases, casesRead), left(casesLeft, "not valid")},
      {"YES answers", shown(PublishedYes), of(yes, answersRead),
       left(answersLeft, "answers not read")},
      {"input bytes", shown(PublishedInputBytes), shown(bytes), ""},
      {"MD5 of " + InputName(1), PublishedFirstMd5, md5, ""},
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

// The case a run's detail names ("case 3: NO expected, YES given"), or 0.
std::uint32_t FailedCase(const std::string& detail) {
  if (detail.compare(0, 5, "case ") != 0) return 0;
  std::uint64_t index = 0;
  std::size_t at = 5;
  while (at < detail.size() && at < 12 && detail[at] >= '0' && detail[at] <= '9')
    index = index * 10 + static_cast<std::uint64_t>(detail[at++] - '0');
  return at < detail.size() && detail[at] == ':' ? static_cast<std::uint32_t>(index) : 0;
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
  s.timeLimit = options.timeLimit;
  s.memoryMiB = options.memoryMiB;
  s.outputMiB = options.outputMiB;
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
    std::vector<ReportRun> runs;
    for (const TrialSolution& solution : trial.solutions) {
      row.push_back(solution.compileError ? "CE" : VerdictName(solution.cells[t].verdict));
      const TrialCell& cell = solution.cells[t];
      runs.push_back({cell.seconds, cell.peakKib, cell.detail, FailedCase(cell.detail)});
    }
    s.cells.push_back(std::move(row));
    s.runs.push_back(std::move(runs));
  }
  // The marks are strength's own, so that the page and the terminal say the same.
  const StrengthMatrix matrix = MeasureStrength(trial, pairs.size());
  for (std::size_t w : matrix.survivors) s.solutions[matrix.wrong[w]].survivor = true;
  s.rejectsNothingAlone.assign(pairs.size(), false);
  for (std::size_t t : matrix.redundant) s.rejectsNothingAlone[t] = true;
  return true;
}

// The cases the strength matrix names as failed that the viewer does not hold yet,
// read again from their tests while budget points are left, so that a cell can lead to
// its case.
void KeepFailedCases(const ReportStrength& strength, std::vector<Scan>* set, std::uint64_t budget) {
  for (std::size_t t = 0; t < set->size() && t < strength.runs.size(); ++t) {
    Scan& s = (*set)[t];
    if (!s.valid) continue;
    std::vector<std::uint32_t> wanted;
    for (const ReportRun& run : strength.runs[t]) {
      const std::uint32_t index = run.failedCase;
      if (index == 0 || index > s.stats.cases) continue;
      if (std::any_of(s.kept.begin(), s.kept.end(),
                      [index](const KeptCase& k) { return k.index == index; }))
        continue;
      wanted.push_back(index);
    }
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    if (wanted.empty()) continue;
    std::uint32_t index = 0;
    CaseVisitor visit = [&](const std::int32_t* coords, std::uint32_t n) {
      ++index;
      if (n > budget || !std::binary_search(wanted.begin(), wanted.end(), index)) return;
      budget -= n;
      s.kept.push_back({index, IsSymmetric(coords, n),
                        std::vector<std::int32_t>(coords, coords + 3 * std::size_t{n}),
                        "a solution fails it"});
    };
    InputStats ignored;
    std::string fault;
    bool readable = true;
    ValidateInputFile(s.input, false, &ignored, &fault, &readable, visit);
    std::sort(s.kept.begin(), s.kept.end(),
              [](const KeptCase& a, const KeptCase& b) { return a.index < b.index; });
  }
}

ReportCase Embedded(const Scan& s, const KeptCase& kept, const std::string& note) {
  const bool yes = s.answered ? s.given[kept.index - 1] : kept.judgedYes;
  return {s.name, kept.index, yes, kept.coords, CountUnmatched(kept.coords), note};
}

// The viewer's cases: the first YES and the first NO of each test, then the
// supplementary tests' cases that were kept.
void AddCases(const std::vector<Scan>& set, const std::vector<Scan>& extra, ReportData* data) {
  std::uint64_t points = 0;
  std::uint32_t failed = 0, testsHeld = 0;
  std::string notRead;
  for (const Scan& s : set) {
    testsHeld += !s.kept.empty();
    if (!s.valid) notRead += (notRead.empty() ? "" : ", ") + s.name;
    for (const KeptCase& kept : s.kept) {
      const std::string note = !kept.note.empty() ? kept.note
                               : kept.judgedYes   ? "first YES"
                                                  : "first NO";
      failed += !kept.note.empty();
      data->cases.push_back(Embedded(s, kept, note));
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
                    std::to_string(testsHeld) + " tests read";
  if (!notRead.empty()) data->casesNote += " (not valid, so none of theirs: " + notRead + ")";
  if (failed > 0)
    data->casesNote +=
        ", the " + WithThousands(failed) + " cases a solution of the catalogue fails";
  if (!extra.empty()) data->casesNote += ", and every case of the supplementary tests";
  data->casesNote += "; " + WithThousands(static_cast<std::int64_t>(data->cases.size())) +
                     " cases, " + WithThousands(static_cast<std::int64_t>(points)) + " points.";
  if (left > 0)
    data->casesNote += " " + WithThousands(static_cast<std::int64_t>(left)) +
                       " cases of the supplementary tests are left out to keep the page small.";
}

// When the page is made, in UTC: SOURCE_DATE_EPOCH when it is set (a build that wants
// the same bytes on every run), else now.
std::string MadeAt() {
  std::time_t when = std::time(nullptr);
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != 0) {
    char* end = nullptr;
    const long long seconds = std::strtoll(epoch, &end, 10);
    if (end != nullptr && *end == 0 && seconds >= 0) when = static_cast<std::time_t>(seconds);
  }
  std::tm parts{};
  char text[32] = "";
  if (gmtime_r(&when, &parts) != nullptr)
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &parts);
  return text;
}

// The tests 1 to count in dir, their files named by inputName and answerName.
std::vector<Scan> Scans(const fs::path& dir, int count, std::string (*inputName)(int),
                        std::string (*answerName)(int)) {
  std::vector<Scan> scans(count);
  for (int k = 1; k <= count; ++k) {
    scans[k - 1].name = inputName(k);
    scans[k - 1].input = ShownPath(dir, inputName(k));
    scans[k - 1].answer = ShownPath(dir, answerName(k));
  }
  return scans;
}

}  // namespace

ReportFault FaultOf(const std::string& message, const std::vector<std::string>& files) {
  ReportFault f;
  f.text = message;
  for (const std::string& file : files) {
    if (file.empty() || message.size() <= file.size() ||
        message.compare(0, file.size(), file) != 0 || message[file.size()] != ':')
      continue;
    f.file = file;
    // LINE:COLUMN: after it, each at most nine digits.
    std::uint64_t place[2] = {0, 0};
    std::size_t at = file.size() + 1;
    bool whole = true;
    for (std::uint64_t& number : place) {
      const std::size_t start = at;
      while (at < message.size() && at - start < 9 && message[at] >= '0' && message[at] <= '9')
        number = number * 10 + static_cast<std::uint64_t>(message[at++] - '0');
      whole = whole && at > start && at < message.size() && message[at] == ':' && number > 0;
      ++at;
    }
    if (!whole) break;
    f.line = static_cast<std::uint32_t>(place[0]);
    f.column = static_cast<std::uint32_t>(place[1]);
    // The line about the column: 48 bytes before it, 64 from it, its line end too.
    std::string bytes, ignored;
    if (!ReadRegularFile(file, std::size_t{64} << 20, &bytes, &ignored)) break;
    std::size_t start = 0;
    for (std::uint32_t line = 1; line < f.line && start != std::string::npos; ++line) {
      start = bytes.find('\n', start);
      if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos || start >= bytes.size()) break;
    std::size_t end = bytes.find('\n', start);
    end = end == std::string::npos ? bytes.size() : end + 1;
    const std::size_t column = std::min<std::size_t>(start + f.column - 1, end);
    const std::size_t from = column - std::min<std::size_t>(column - start, 48);
    const std::size_t to = std::min(end, column + 64);
    f.excerpt = bytes.substr(from, to - from);
    f.excerptAt = static_cast<std::uint32_t>(column - from);
    f.cutBefore = from > start;
    f.cutAfter = to < end;
    break;
  }
  return f;
}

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
  data->version = NOLPKIT_VERSION;
  data->made = MadeAt();
  data->subtitle = "Made by nolpkit " NOLPKIT_VERSION " report from the set in " +
                   what.dir.string() +
                   (what.extra.empty() ? std::string()
                                       : " and the supplementary tests in " + what.extra.string()) +
                   ".";

  std::vector<Scan> set = ScanSet(Scans(what.dir, TestCount, InputName, AnswerName));
  std::uint64_t setPoints = 0;
  for (const Scan& s : set)
    for (const KeptCase& kept : s.kept) setPoints += kept.coords.size() / 3;
  const std::vector<Scan> extra =
      ScanExtra(Scans(what.extra, extraCount, ExtraInputName, ExtraAnswerName),
                what.casePoints - std::min(what.casePoints, setPoints));
  // A file that is there and cannot be read (no descriptor left, no permission, a
  // FIFO) leaves no verdict to give: the page is not written.
  std::string ioError;
  for (const std::vector<Scan>* tests : {static_cast<const std::vector<Scan>*>(&set), &extra})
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
    KeepFailedCases(data->strength, &set, what.failedPoints);
  }
  AddCases(set, extra, data);
  return true;
}

}  // namespace nolpkit
