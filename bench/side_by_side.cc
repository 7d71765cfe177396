// How much runs side by side move the processor times `nolpkit run` measures: one
// processor-bound solution run RUNS times at each -j given, its times' spread printed
// beside those of -j 1.
//
//   side_by_side [--unsafe] [--solution FILE] RUNS JOBS...
//
// The solution by default sorts 4 million pseudo-random numbers and answers YES: work
// that leans on the caches and memory as a real solution's does. Another is given with
// --solution; it must answer YES to any input.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "trial/solution_run.h"

namespace {

constexpr const char* SortingSolution = R"(#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>
int main() {
  std::vector<std::uint32_t> v(4000000);
  std::uint64_t x = 88172645463325252ull;
  for (auto& e : v) {
    x ^= x << 13; x ^= x >> 7; x ^= x << 17;
    e = static_cast<std::uint32_t>(x);
  }
  std::sort(v.begin(), v.end());
  std::uint64_t h = 0;
  for (std::size_t i = 0; i < v.size(); i += 4096) h += v[i];
  std::printf(h ? "YES\n" : "YES \n");
}
)";

struct Stats {
  double mean, median, min, max, sd;
};

Stats Of(std::vector<double> t) {
  std::sort(t.begin(), t.end());
  Stats s{};
  for (double x : t) s.mean += x;
  s.mean /= t.size();
  for (double x : t) s.sd += (x - s.mean) * (x - s.mean);
  s.sd = std::sqrt(s.sd / (t.size() > 1 ? t.size() - 1 : 1));
  s.median = t.size() % 2 ? t[t.size() / 2] : (t[t.size() / 2 - 1] + t[t.size() / 2]) / 2;
  s.min = t.front();
  s.max = t.back();
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  nolpkit::RunOptions options;
  std::filesystem::path solution;
  int a = 1;
  for (; a < argc && argv[a][0] == '-'; ++a) {
    if (!std::strcmp(argv[a], "--unsafe")) {
      options.unsafe = true;
    } else if (!std::strcmp(argv[a], "--solution") && a + 1 < argc) {
      solution = argv[++a];
    } else {
      break;
    }
  }
  if (argc - a < 2) {
    std::fprintf(stderr, "usage: side_by_side [--unsafe] [--solution FILE] RUNS JOBS...\n");
    return 2;
  }
  int runs = std::atoi(argv[a++]);
  std::string pattern = (std::filesystem::temp_directory_path() / "side-by-side-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 2;
  std::filesystem::path dir = pattern;
  if (solution.empty()) {
    solution = dir / "sort.cpp";
    std::ofstream(solution) << SortingSolution;
  }
  std::ofstream(dir / "in") << "1\n";
  std::ofstream(dir / "ans") << "YES\n";
  std::vector<nolpkit::TestPair> tests;
  for (int i = 0; i < runs; ++i)
    tests.push_back({"run" + std::to_string(i + 1), dir / "in", dir / "ans"});
  options.solutions = {solution};
  options.tsv = true;
  options.timeLimit = 10;
  std::printf("%-5s %4s %8s %8s %8s %8s %8s %9s\n", "jobs", "runs", "mean", "median", "min", "max",
              "sd", "vs -j 1");
  double base = 0;
  for (; a < argc; ++a) {
    options.jobs = static_cast<unsigned>(std::atoi(argv[a]));
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    int status = nolpkit::RunSolutions(options, tests, out, err);
    std::rewind(out);
    std::vector<double> times;
    char line[4096];
    std::fgets(line, sizeof line, out);  // the header
    while (std::fgets(line, sizeof line, out)) {
      std::istringstream fields(line);
      std::string name, test, verdict, seconds;
      std::getline(fields, name, '\t');
      std::getline(fields, test, '\t');
      std::getline(fields, verdict, '\t');
      std::getline(fields, seconds, '\t');
      times.push_back(std::atof(seconds.c_str()));
    }
    std::fclose(out);
    std::fclose(err);
    if (status != 0 || times.empty()) {
      std::fprintf(stderr, "side_by_side: the runs at -j %u failed (%d)\n", options.jobs, status);
      return 1;
    }
    Stats s = Of(times);
    if (base == 0) base = s.mean;
    std::printf("%-5u %4zu %8.3f %8.3f %8.3f %8.3f %8.3f %+8.1f%%\n", options.jobs, times.size(),
                s.mean, s.median, s.min, s.max, s.sd, 100 * (s.mean / base - 1));
  }
  std::filesystem::remove_all(dir);
  return 0;
}
