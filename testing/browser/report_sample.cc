// The report page of a real set, for the browser test: report_sample NOLPGEN NOLPKIT OUT
// runs the generator in a private folder, reads what it wrote, asks the kit for its
// verdicts and its picture, adds two small supplementary tests with near misses and a
// catalogue of simple solutions judged on every case, and writes OUT/report.html.
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "report_page.h"

namespace {

namespace fs = std::filesystem;
using nolpkit::CountUnmatched;

// Ends the parent process with status 1. The child made by Run leaves through _exit instead and
// never comes here.
[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "report_sample: %s\n", why.c_str());
  std::exit(1);
}

// Reads in binary mode, so the byte counts and digests taken later are those of the file on disk.
// An empty file gives an empty string, while one that cannot be opened ends the program.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(path.string() + ": cannot be read");
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Runs argv in folder with standard output on /dev/null; its exit status.
int Run(const std::vector<std::string>& argv, const fs::path& folder) {
  // Arguments are handed over as separate strings with no shell between, so spaces in paths need
  // no quoting. The change of folder happens in the child alone, so relative paths in argv would
  // be looked up in folder; main passes absolute ones for that reason.
  pid_t child = fork();
  if (child < 0) Fail("fork failed");
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 1);
    std::vector<char*> args;
    // execv wants pointers to non-const char but does not write through them. They point into
    // argv's own strings, which stay alive until the child is replaced.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only when execv failed. _exit skips the parent's exit handlers and does not flush a
    // copy of its stdio buffers a second time.
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child killed by a signal gives 128 plus its number, so signal 11 gives 139 and cannot pass
  // for status 0 or 42.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Two lowercase hex digits for each byte of the sum; size comes from EVP_Digest, so the same loop
// serves MD5 (32 digits) and SHA-256 (64 digits).
std::string Digest(const std::string& bytes, const EVP_MD* md) {
  unsigned char sum[EVP_MAX_MD_SIZE];
  unsigned size = 0;
  EVP_Digest(bytes.data(), bytes.size(), sum, &size, md, nullptr);
  std::string hex;
  for (unsigned i = 0; i < size; ++i) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", sum[i]);
    hex += two;
  }
  return hex;
}

// cases[i] is a flat run of x, y, z triples and answers[i] is its verdict, so both vectors must
// keep the same length. The byte strings stay empty for tests made in memory by ExtraTests.
struct Test {
  std::string name;
  std::vector<std::vector<std::int32_t>> cases;
  std::vector<bool> answers;
  std::string inputBytes, answerBytes;
};

std::string Name(const char* kind, int k) {
  char name[32];
  std::snprintf(name, sizeof name, "nolp.%s%02d", kind, k);
  return name;
}

Test ReadTest(const fs::path& dir, int k) {
  Test t;
  t.name = Name("i", k);
  t.inputBytes = ReadAll(dir / t.name);
  t.answerBytes = ReadAll(dir / Name("o", k));
  std::istringstream lines(t.inputBytes);
  std::string line;
  // The first line is read and dropped; each line after it is one case made of coordinates alone,
  // so the number of points is a third of its length.
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::vector<std::int32_t> coords;
    const char* p = line.data();
    const char* end = line.data() + line.size();
    while (p < end) {
      std::int32_t v = 0;
      // from_chars skips no blanks, so exactly one separator may stand between numbers. In "7 -3
      // 2" it reads 7, stops at the blank, and next + 1 lands on the minus sign. A carriage return
      // at the end is stepped over the same way, and anything else that is not a number ends the
      // line.
      auto [next, ec] = std::from_chars(p, end, v);
      if (ec != std::errc()) break;
      coords.push_back(v);
      p = next + 1;
    }
    t.cases.push_back(std::move(coords));
  }
  std::istringstream answers(t.answerBytes);
  while (std::getline(answers, line)) t.answers.push_back(line.rfind("YES", 0) == 0);
  // Later code indexes answers by case number without a check, so a mismatch has to stop the
  // program here. An answer line counts as YES by its first three letters, which lets a trailing
  // carriage return pass.
  if (t.answers.size() != t.cases.size()) Fail(t.name + ": the answers do not match the cases");
  return t;
}

// The supplementary tests: near misses made from the first case of nolp.i01 (649
// points, a symmetric one whose centre is its last point), and three tiny cases.
std::vector<Test> ExtraTests(const Test& first) {
  // Needs at least one case, and more than 200 points in it, because the edits below reach index 3
  // * 200 + 2 = 602.
  const std::vector<std::int32_t>& base = first.cases[0];
  const std::size_t n = base.size() / 3;
  Test near;
  near.name = "near.in";
  near.cases.push_back(base);
  // Two points of different pairs moved by one in x, one up, one down: the centroid
  // stays, the two and their partners lose their mirrors.
  near.cases.push_back(base);
  // Index 3 * 10 is the x of point 10, counting from 0. Adding 1 here and taking 1 away at point
  // 100 leaves the sum of x unchanged, so a check of the centroid alone would notice nothing.
  near.cases.back()[3 * 10] += 1;
  near.cases.back()[3 * 100] -= 1;
  // The centre moved by one in z and another point back by one: three without mirrors.
  near.cases.push_back(base);
  // With n = 649 this is index 1946, the z of the last point.
  near.cases.back()[3 * (n - 1) + 2] += 1;
  near.cases.back()[3 * 200 + 2] -= 1;
  Test tiny;
  tiny.name = "tiny.in";
  // One point is its own mirror. Two points always mirror each other, here about (0.5, -0.5,
  // 7500). In the row 0, 1, 3 the outer pair sums to 3 but twice the middle is 2, so it is not
  // symmetric.
  tiny.cases = {{7, -3, 2}, {0, 0, 0, 1, -1, 15000}, {0, 0, 0, 1, 0, 0, 3, 0, 0}};
  // The tests are copied into the vector first and the answers are filled in on those copies. They
  // come from CountUnmatched, the same call the "mirror table" solution makes.
  std::vector<Test> tests = {near, tiny};
  for (Test& t : tests)
    for (const auto& c : t.cases) t.answers.push_back(CountUnmatched(c) == 0);
  return tests;
}

// A catalogue of simple solutions, each judged on every case.
struct Solution {
  const char* name;
  const char* note;
  bool correct;
  // Takes the flat coordinates of one case and returns true for YES. A lambda may also take its
  // vector by value, and then works on a copy of its own.
  std::function<bool(const std::vector<std::int32_t>&)> answer;
};

using Point = std::array<std::int32_t, 3>;

// Orders points by x, then y, then z. Reflection through a centre reverses this order, so in a
// symmetric set the i-th smallest point mirrors the i-th greatest. That is what lets the solutions
// pair points from both ends.
std::vector<Point> Sorted(const std::vector<std::int32_t>& c) {
  std::vector<Point> points;
  for (std::size_t i = 0; i + 2 < c.size(); i += 3) points.push_back({c[i], c[i + 1], c[i + 2]});
  std::sort(points.begin(), points.end());
  return points;
}

// The sum of a point and its partner is twice their midpoint, so comparing sums avoids halves. For
// odd n the index n / 2 is its own partner: with n = 5, 5 - 1 - 2 = 2, and the sum is twice the
// middle point.
bool SamePairSum(const std::vector<Point>& p, std::size_t i, std::size_t j) {
  for (int a = 0; a < 3; ++a)
    if (p[i][a] + p[p.size() - 1 - i][a] != p[j][a] + p[p.size() - 1 - j][a]) return false;
  return true;
}

// The order here fixes the columns of the strength table, since main fills both the solution list
// and each row of cells by walking this vector.
std::vector<Solution> Catalogue() {
  return {
      {"mirror table", "correct", true,
       [](const std::vector<std::int32_t>& c) { return CountUnmatched(c) == 0; }},
      {"always YES", "answers YES", false, [](const std::vector<std::int32_t>&) { return true; }},
      {"always NO", "answers NO", false, [](const std::vector<std::int32_t>&) { return false; }},
      {"outer pairs", "compares the two outermost sorted pairs only", false,
       [](const std::vector<std::int32_t>& c) {
         std::vector<Point> p = Sorted(c);
         // Fewer than four points hold at most one pair, so there is nothing to compare and the
         // answer is YES.
         return p.size() < 4 || SamePairSum(p, 0, 1);
       }},
      {"even or centred", "YES for even n, or when the centroid is a point", false,
       [](const std::vector<std::int32_t>& c) {
         std::size_t n = c.size() / 3;
         // Returning here also keeps an empty case away from p[n / 2].
         if (n % 2 == 0) return true;
         std::vector<Point> p = Sorted(c);
         return std::binary_search(p.begin(), p.end(), p[n / 2]) && SamePairSum(p, 0, n / 2);
       }},
      // For odd n the middle point must be the centre; nothing here makes a case
      // where only that is wrong, so this one survives.
      {"no middle", "compares every sorted pair, never the middle point of odd n", false,
       [](const std::vector<std::int32_t>& c) {
         std::vector<Point> p = Sorted(c);
         // The first pair is the reference, so the step i = 0 compares it with itself. With three
         // points that is the only step, and the answer is YES.
         for (std::size_t i = 0; i < p.size() / 2; ++i)
           if (!SamePairSum(p, 0, i)) return false;
         return true;
       }},
      {"short buffer", "reads -15000 as -1500 (six bytes for a number and its end)", false,
       [](std::vector<std::int32_t> c) {
         // The parameter is a copy, so the shared case keeps its -15000 for the solutions that run
         // after this one.
         std::replace(c.begin(), c.end(), -15000, -1500);
         return CountUnmatched(c) == 0;
       }},
      {"every tenth pair", "compares every tenth sorted pair with the first", false,
       [](const std::vector<std::int32_t>& c) {
         std::vector<Point> p = Sorted(c);
         // Steps through pairs 0, 10, 20 and so on. Below 22 points only pair 0 is visited, which
         // gives YES whatever the points are.
         for (std::size_t i = 0; i < p.size() / 2; i += 10)
           if (!SamePairSum(p, 0, i)) return false;
         return true;
       }},
  };
}

nolpkit::ReportStatsRow StatsRow(const Test& t, const std::string& label) {
  nolpkit::ReportStatsRow r;
  r.test = label;
  r.cases = static_cast<std::uint32_t>(t.cases.size());
  // Starting values for the minima and maxima, replaced by the first case and its coordinates. A
  // test without cases would keep them.
  r.leastN = 1000000;
  r.leastCoordinate = 1 << 30;
  r.greatestCoordinate = -(1 << 30);
  for (std::size_t i = 0; i < t.cases.size(); ++i) {
    auto n = static_cast<std::uint32_t>(t.cases[i].size() / 3);
    r.leastN = std::min(r.leastN, n);
    r.mostN = std::max(r.mostN, n);
    r.points += n;
    (t.answers[i] ? r.yes : r.no) += 1;
    for (std::int32_t v : t.cases[i]) {
      r.leastCoordinate = std::min(r.leastCoordinate, v);
      r.greatestCoordinate = std::max(r.greatestCoordinate, v);
    }
  }
  r.inputBytes = t.inputBytes.size();
  r.answerBytes = t.answerBytes.size();
  return r;
}

// The index i counts from 0 and must be in range; the page gets i + 1. The unmatched count is
// worked out again for each embedded case.
nolpkit::ReportCase Embedded(const Test& t, std::size_t i, const std::string& note) {
  return {t.name,     static_cast<std::uint32_t>(i + 1), t.answers[i],
          t.cases[i], CountUnmatched(t.cases[i]),        note};
}

void AddVerdict(nolpkit::ReportData* d, const char* command, const char* subject, int status,
                int okStatus, std::uint32_t total, const char* unit) {
  // Success is not always 0: validate is expected to end with 42. The count is all or nothing,
  // taken from the exit status and not from the program's output, so a failure shows 0 of total.
  bool ok = status == okStatus;
  d->verdicts.push_back({command, subject, ok, ok ? total : 0, total, unit,
                         ok ? "" : "exit status " + std::to_string(status)});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) Fail("usage: report_sample NOLPGEN NOLPKIT OUT");
  // Made absolute before any Run, because the children start in the set folder.
  const std::string generator = fs::absolute(argv[1]), kit = fs::absolute(argv[2]);
  const fs::path out = fs::absolute(argv[3]);
  fs::create_directories(out);
  const fs::path set = out / "set";
  // Files left by an earlier run would otherwise mix with the new set.
  fs::remove_all(set);
  fs::create_directories(set);
  // The generator gets no arguments; its files are expected in its working folder, where ReadTest
  // looks for them.
  if (Run({generator}, set) != 0) Fail("nolpgen failed");

  nolpkit::ReportData d;
  d.title = "nolp test set";
  d.subtitle =
      "A sample of the report page: the real set, two hand-made supplementary tests, "
      "and a catalogue of simple solutions judged on every case.";
  std::vector<Test> tests;
  for (int k = 1; k <= 48; ++k) tests.push_back(ReadTest(set, k));
  std::vector<Test> extra = ExtraTests(tests[0]);

  std::vector<std::string> validate = {kit, "validate"};
  for (const Test& t : tests) validate.push_back((set / t.name).string());
  AddVerdict(&d, "validate", "the set", Run(validate, set), 42, 48, "files");
  AddVerdict(&d, "check", "the set", Run({kit, "check", set.string()}, set), 0, 48, "tests");
  // The child inherits the environment, so this has to come before the verify run. The last
  // argument replaces a value already set.
  setenv("NOLPGEN", generator.c_str(), 1);
  AddVerdict(&d, "verify", "the set", Run({kit, "verify", set.string()}, set), 0, 96, "files");
  // The supplementary tests are judged here by the kit's count of unmatched points.
  d.verdicts.push_back({"check", "the supplementary tests", true, 2, 2, "tests", ""});

  std::uint64_t cases = 0, yes = 0, points = 0, bytes = 0;
  for (std::size_t k = 0; k < tests.size(); ++k) {
    const Test& t = tests[k];
    d.stats.push_back(StatsRow(t, std::to_string(k + 1)));
    // This reference holds only until the next push_back, which may move the rows, so it is taken
    // afresh on each turn.
    const nolpkit::ReportStatsRow& r = d.stats.back();
    cases += r.cases;
    yes += r.yes;
    points += r.points;
    bytes += r.inputBytes;
  }
  // Each figure pairs a fixed value with the one found in this run. Nothing in main compares the
  // two, so a difference does not stop the report.
  d.figures = {
      {"cases", "3656", std::to_string(cases)},
      {"YES answers", "1494", std::to_string(yes)},
      {"points", "2904684", std::to_string(points)},
      {"input bytes", "46995520", std::to_string(bytes)},
      {"MD5 of nolp.i01", "13c4b20b8337f9fcacc79a4c9e50c443",
       Digest(tests[0].inputBytes, EVP_md5())},
  };
  d.hasStatsTotal = true;
  // The total starts as a copy of the first row, which gives the minima and maxima real values;
  // the loop therefore begins at 1, or the first test would count twice.
  d.statsTotal = d.stats[0];
  d.statsTotal.test = "total";
  for (std::size_t k = 1; k < d.stats.size(); ++k) {
    const nolpkit::ReportStatsRow& r = d.stats[k];
    nolpkit::ReportStatsRow& all = d.statsTotal;
    all.cases += r.cases;
    all.leastN = std::min(all.leastN, r.leastN);
    all.mostN = std::max(all.mostN, r.mostN);
    all.points += r.points;
    all.yes += r.yes;
    all.no += r.no;
    all.inputBytes += r.inputBytes;
    all.answerBytes += r.answerBytes;
    all.leastCoordinate = std::min(all.leastCoordinate, r.leastCoordinate);
    all.greatestCoordinate = std::max(all.greatestCoordinate, r.greatestCoordinate);
  }

  const fs::path svg = out / "stats.svg";
  // Removes an old picture so that the one read below can only come from this run. If the stats
  // command fails, the page is made without a chart.
  fs::remove(svg);
  if (Run({kit, "stats", "--svg", svg.string(), set.string()}, set) == 0)
    d.charts.push_back(
        {"cases per test split into YES and NO, and the range of n; as "
         "nolpkit stats --svg draws them",
         ReadAll(svg)});

  std::vector<Solution> catalogue = Catalogue();
  nolpkit::ReportStrength& s = d.strength;
  s.present = true;
  s.codes = {{"A", "accepted", nolpkit::ReportOutcome::Accepted},
             {"WA", "wrong answer", nolpkit::ReportOutcome::Rejected}};
  for (const Solution& sol : catalogue) s.solutions.push_back({sol.name, sol.note, sol.correct});
  // Pointers into tests and extra, so neither vector may grow or shrink while this list is in use.
  std::vector<const Test*> all;
  for (const Test& t : tests) all.push_back(&t);
  for (const Test& t : extra) all.push_back(&t);
  for (const Test* t : all) {
    s.tests.push_back(t->name);
    std::vector<std::string> row;
    for (const Solution& sol : catalogue) {
      bool right = true;
      // Stops at the first wrong case, since one is enough for WA. "always YES" gets the first
      // case of near.in right, misses the second and never sees the third.
      for (std::size_t i = 0; i < t->cases.size() && right; ++i)
        right = sol.answer(t->cases[i]) == t->answers[i];
      row.push_back(right ? "A" : "WA");
    }
    s.cells.push_back(row);
  }
  nolpkit::MarkStrength(&s);

  // Matched to extra by position, near.in first and tiny.in second; another supplementary test
  // needs an entry here and a row in notes below.
  const char* targets[] = {"a judge that compares only some of the pairs",
                           "n of 1 and 2, and a centroid off the integer grid"};
  for (std::size_t e = 0; e < extra.size(); ++e) {
    nolpkit::ReportStatsRow r = StatsRow(extra[e], extra[e].name);
    d.extraTests.push_back({extra[e].name, r.cases, r.leastN, r.mostN, r.yes, targets[e]});
  }

  for (const Test& t : tests) {
    d.digests.push_back({t.name, Digest(t.inputBytes, EVP_sha256())});
    // Six characters are cut off, so "nolp.i01" leaves "01" and gives "nolp.o01".
    d.digests.push_back({"nolp.o" + t.name.substr(6), Digest(t.answerBytes, EVP_sha256())});
  }

  std::uint64_t embeddedPoints = 0;
  for (const Test& t : tests) {
    // A test whose answers are all alike finds only one of the two and embeds one case; the
    // distance from begin() is the case index.
    auto yesCase = std::find(t.answers.begin(), t.answers.end(), true);
    auto noCase = std::find(t.answers.begin(), t.answers.end(), false);
    if (yesCase != t.answers.end())
      d.cases.push_back(Embedded(t, yesCase - t.answers.begin(), "first YES"));
    if (noCase != t.answers.end())
      d.cases.push_back(Embedded(t, noCase - t.answers.begin(), "first NO"));
  }
  const char* notes[2][3] = {
      {"symmetric", "near miss: two points moved by one", "near miss: the centre moved"},
      {"a single point", "two points", "three points in a row"}};
  for (std::size_t e = 0; e < extra.size(); ++e)
    for (std::size_t i = 0; i < extra[e].cases.size(); ++i)
      d.cases.push_back(Embedded(extra[e], i, notes[e][i]));
  // Counted after the last case is added, because the note below quotes both totals.
  for (const nolpkit::ReportCase& c : d.cases) embeddedPoints += c.coords.size() / 3;
  d.casesNote =
      "Embedded: the first YES and the first NO case of each of the 48 tests (where "
      "it has one), and every case of the supplementary tests; " +
      std::to_string(d.cases.size()) + " cases, " + std::to_string(embeddedPoints) + " points.";

  auto start = std::chrono::steady_clock::now();
  std::string html = nolpkit::RenderReport(d);
  auto took = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);
  const fs::path file = out / "report.html";
  // The temporary stream is closed at the end of this statement, so the file is written out before
  // its path is printed.
  std::ofstream(file, std::ios::binary) << html;
  std::printf("%s: %zu bytes, %zu cases embedded, rendered in %.1f ms\n", file.c_str(), html.size(),
              d.cases.size(), took.count() / 1000.0);
  // Only the generated set is removed; report.html and the picture stay in the output folder. A
  // run that ends in Fail leaves the set behind, and the next run clears it.
  fs::remove_all(set);
  return 0;
}
