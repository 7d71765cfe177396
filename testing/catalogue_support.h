// Helpers of the tests that run the kit's own solutions (kit/trial/solutions/): each built
// once into a private folder and run directly, with a processor-time limit and no
// sandbox (they are the kit's own trusted code). Standard library and POSIX only.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kit_support.h"

namespace catalogue {

namespace fs = std::filesystem;

// One solution of the catalogue, ready to run.
struct Solution {
  std::string name;    // "wrong_answer/axis_projections.cpp"
  std::string folder;  // "wrong_answer"
  std::vector<std::string> argv;
  bool built = false;  // false: the compiler refused it (message in error)
  std::string error;
};

// The solutions of the catalogue in the source tree, by name.
inline std::vector<std::string> SourceNames() {
  std::vector<std::string> names;
  for (const char* folder : {"accepted", "wrong_answer", "time_limit_exceeded", "run_time_error"}) {
    for (const auto& entry : fs::directory_iterator(fs::path(NOLP_SOLUTIONS_DIR) / folder)) {
      const std::string ext = entry.path().extension().string();
      if (ext == ".cpp" || ext == ".py") {
        names.push_back(std::string(folder) + "/" + entry.path().filename().string());
      }
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A solution made runnable in bin: C++ compiled with the build's compiler as the
// runner would (C++17, -O2), Python run by python3.
inline Solution Build(const std::string& name, const fs::path& bin) {
  Solution s;
  s.name = name;
  s.folder = name.substr(0, name.find('/'));
  const fs::path source = fs::path(NOLP_SOLUTIONS_DIR) / name;
  if (source.extension() == ".py") {
    s.argv = {"/usr/bin/env", "python3", source.string()};
    s.built = true;
    return s;
  }
  const fs::path program = bin / source.stem();
  auto result = kittest::Run(
      {"/usr/bin/env", NOLP_CXX, "-std=c++17", "-O2", "-o", program.string(), source.string()});
  s.built = result.exitCode == 0;
  s.error = result.err;
  s.argv = {program.string()};
  return s;
}

// Builds the whole catalogue into bin.
inline std::map<std::string, Solution> BuildAll(const fs::path& bin) {
  std::map<std::string, Solution> all;
  for (const std::string& name : SourceNames()) all[name] = Build(name, bin);
  return all;
}

using Outcome = kittest::RunResult;

// Runs argv with standard input from input under a processor-time limit of seconds.
inline Outcome RunLimited(const std::vector<std::string>& argv, const std::string& input,
                          int seconds) {
  return kittest::Run(argv, ".", input, seconds);
}

// The whitespace-separated tokens of a text: answers compare token by token, so CR LF
// and LF line ends count alike.
inline std::vector<std::string> Tokens(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> tokens;
  for (std::string t; in >> t;) tokens.push_back(t);
  return tokens;
}

// What a run on one test came to.
enum class Verdict { Accepted, WrongAnswer, Crashed };

inline Verdict Judge(const Outcome& outcome, const std::string& answer) {
  if (outcome.exitCode != 0) return Verdict::Crashed;
  return Tokens(outcome.out) == Tokens(answer) ? Verdict::Accepted : Verdict::WrongAnswer;
}

// Runs fn(i) for i from 0 to count - 1 on a few threads (the machine is shared).
template <typename Fn>
void ForEachParallel(std::size_t count, Fn fn) {
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  const unsigned threads = std::min(4u, std::max(1u, std::thread::hardware_concurrency()));
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      for (std::size_t i; (i = next++) < count;) fn(i);
    });
  }
  for (auto& w : workers) w.join();
}

}  // namespace catalogue
