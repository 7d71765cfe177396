// Fuzz target: the judge on an arbitrary input file. The input is written to
// nolp.i01 in a folder of the target's own and JudgeTestFile(".i01") reads it back.
// It must return with an answer file, or stop with run-time error 106 (a number that
// cannot be read) or 201 (a case of more than 1000 points); either way its answers
// are those of a slow model: the reads carried out by the text-input model, the
// symmetry decided by counting the centred points in a multiset.
//
// A stop ends the process through the run-time error report. The target lets the
// report's first write to standard output (through the system-call table) jump
// back here instead, with the number in `reportCode`, and then releases the files
// the judge held open.
#include <fcntl.h>
#include <setjmp.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "fuzz/textin_model.h"
#include "judge/judge.h"
#include "runtime/channel.h"
#include "runtime/error.h"
#include "runtime/platform.h"
#include "testing/test_support.h"

namespace {

jmp_buf stopped;
std::vector<int> judgeFds;  // the descriptors the judge has open

int HookOpen(const char* path, int flags, mode_t mode) {
  int fd = sysDefaultCalls.open(path, flags, mode);
  if (fd >= 0) judgeFds.push_back(fd);
  return fd;
}

int HookClose(int fd) {
  for (size_t i = 0; i < judgeFds.size(); ++i) {
    if (judgeFds[i] == fd) {
      judgeFds.erase(judgeFds.begin() + static_cast<ptrdiff_t>(i));
      break;
    }
  }
  return sysDefaultCalls.close(fd);
}

ssize_t HookWrite(int fd, const void* bytes, size_t count) {
  if (static_cast<OsHandle>(fd) == stdOutHandle) longjmp(stopped, 1);
  return sysDefaultCalls.write(fd, bytes, count);
}

// ---- The model ----

struct ModelEnd {
  std::string answers;  // the answers of the cases finished before the end
  uint16_t code = 0;    // the run-time error that ends the judge, 0 for none
};

// True when the list of points equals its own reflection through its centroid:
// m p - S, the centred point scaled by m, occurs as often as its negation.
bool Symmetric(const std::vector<std::tuple<int64_t, int64_t, int64_t>>& points) {
  int64_t m = static_cast<int64_t>(points.size());
  int64_t sx = 0, sy = 0, sz = 0;
  for (const auto& [x, y, z] : points) {
    sx += x;
    sy += y;
    sz += z;
  }
  std::map<std::tuple<int64_t, int64_t, int64_t>, int64_t> count;
  for (const auto& [x, y, z] : points) count[{m * x - sx, m * y - sy, m * z - sz}] += 1;
  for (const auto& [p, n] : count) {
    auto mirror = count.find({-std::get<0>(p), -std::get<1>(p), -std::get<2>(p)});
    if (mirror == count.end() || mirror->second != n) return false;
  }
  return true;
}

ModelEnd ModelJudge(const std::string& input) {
  textinmodel::Channel c;
  c.text = input;
  c.schedule = [](size_t) { return textinmodel::Refill{256, 0}; };
  ModelEnd end;
  uint16_t cases = static_cast<uint16_t>(textinmodel::ReadNumber(c, false));
  textinmodel::SkipLine(c);
  if (c.error != 0) {
    end.code = c.error;
    return end;
  }
  for (uint32_t caseNo = 1; caseNo <= cases; ++caseNo) {
    std::vector<std::tuple<int64_t, int64_t, int64_t>> points;
    while (!textinmodel::LineEndAhead(c)) {
      if (points.size() == static_cast<size_t>(JudgeMaxPoints)) {
        end.code = ErrorTooManyPoints;
        return end;
      }
      int64_t xyz[3];
      for (int64_t& v : xyz) {
        v = static_cast<int32_t>(textinmodel::ReadNumber(c, true));
        textinmodel::FinishRead(c);
        if (c.error != 0) {
          end.code = c.error;
          return end;
        }
      }
      points.emplace_back(xyz[0], xyz[1], xyz[2]);
    }
    textinmodel::SkipLine(c);
    if (c.error != 0) {
      end.code = c.error;
      return end;
    }
    end.answers += Symmetric(points) ? "YES\r\n" : "NO\r\n";
  }
  return end;
}

// ---- The folder ----

std::string folder;
int home = -1;  // the folder the target was started in

std::string ReadAnswers(bool* exists) {
  return testsupport::ReadWhole(folder + "/nolp.o01", exists);
}

void RemoveFolder() {
  unlink((folder + "/nolp.i01").c_str());
  unlink((folder + "/nolp.o01").c_str());
  rmdir(folder.c_str());
}

void Prepare() {
  if (!folder.empty()) return;
  char pattern[] = "/tmp/nolp_judge_fuzz.XXXXXX";
  if (mkdtemp(pattern) == nullptr) abort();
  folder = pattern;
  home = open(".", O_RDONLY | O_DIRECTORY);
  atexit(RemoveFolder);
}

[[noreturn]] void Wrong(const std::string& what) {
  fprintf(stderr, "judge: %s\n", what.c_str());
  abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Prepare();
  std::string input(reinterpret_cast<const char*>(data), size);
  std::string name = folder + "/nolp.i01";
  int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size)) abort();
  close(fd);
  unlink((folder + "/nolp.o01").c_str());

  InitRuntime();
  reportCode = 0;
  reportAddr = 0;
  processExitCode = 0;
  judgeFds.clear();
  if (chdir(folder.c_str()) != 0) abort();
  SysCalls hooked = sysDefaultCalls;
  hooked.open = HookOpen;
  hooked.close = HookClose;
  hooked.write = HookWrite;
  sysCalls = hooked;
  volatile bool stop = false;
  if (setjmp(stopped) == 0) {
    JudgeTestFile(MakeShortText(".i01"));
  } else {
    stop = true;
  }
  sysCalls = sysDefaultCalls;
  if (fchdir(home) != 0) abort();
  // A stop leaves the judge's files open; the layer lets go of them as a close does.
  while (!judgeFds.empty()) {
    int held = judgeFds.back();
    judgeFds.pop_back();
    SysCloseFile(static_cast<OsHandle>(held));
  }
  uint16_t code = stop ? reportCode : 0;
  IoError = 0;
  reportCode = 0;
  reportAddr = 0;
  processExitCode = 0;

  if (code != 0 && code != ErrorBadNumber && code != ErrorTooManyPoints) {
    Wrong("stopped with run-time error " + std::to_string(code));
  }
  ModelEnd model = ModelJudge(input);
  if (code != model.code) {
    Wrong("run-time error " + std::to_string(code) + ", the model's " + std::to_string(model.code));
  }
  bool exists = false;
  std::string answers = ReadAnswers(&exists);
  if (!exists) Wrong("no answer file");
  // At a stop only what the answer channel had written out stands: its buffer of
  // 256 bytes goes out when a further byte arrives for it.
  std::string expected = model.answers;
  if (code != 0) expected.resize(expected.empty() ? 0 : (expected.size() - 1) / 256 * 256);
  if (answers != expected) {
    Wrong("answers differ from the model's: " + std::to_string(answers.size()) +
          " bytes, expected " + std::to_string(expected.size()));
  }
  return 0;
}
