// nolpkit verify: the set in a folder against a fresh run of the generator, byte for
// byte. The generator runs in a private folder that goes again whatever happens, so a
// verification leaves nothing behind and cannot be fooled by files lying around.
#include <cstdio>
#include <string>

#include "kit/commands.h"
#include "kit/files.h"

namespace nolpkit {

namespace fs = std::filesystem;

namespace {

// One line for a file that differs from the generator's: where, and what stands there.
std::string DescribeDifference(const fs::path& file, const fs::path& fresh, const Difference& d) {
  std::string where =
      file.string() + ":" + std::to_string(d.line) + ":" + std::to_string(d.column) + ": ";
  std::error_code ec;
  if (d.first >= 0 && d.second >= 0)
    return where + "differs: the file has " + ShowByte(d.first) + ", nolpgen wrote " +
           ShowByte(d.second);
  if (d.first < 0) {
    std::uintmax_t size = fs::file_size(fresh, ec);
    std::string more = ec ? "" : " (" + std::to_string(size - d.offset) + " bytes more)";
    return where + "the file ends here; nolpgen's goes on" + more;
  }
  std::uintmax_t size = fs::file_size(file, ec);
  std::string more = ec ? "" : " (" + std::to_string(size - d.offset) + " bytes more)";
  return where + "nolpgen's file ends here; this one goes on" + more;
}

}  // namespace

int CompareSets(const fs::path& fresh, const fs::path& dir, std::FILE* out, std::string* message) {
  int missing = 0;
  int differing = 0;
  for (int k = 1; k <= TestCount; ++k) {
    for (const std::string& name : {InputName(k), AnswerName(k)}) {
      if (PendingSignal() != 0) return ExitUsage;
      // In the current folder a file is named as the user would name it.
      fs::path file = dir == "." ? fs::path(name) : dir / name;
      std::error_code ec;
      if (!fs::exists(fs::symlink_status(file, ec))) {
        std::fprintf(out, "%s: missing\n", file.c_str());
        ++missing;
        continue;
      }
      Difference d;
      if (!CompareFiles(file, fresh / name, &d, message)) return ExitUsage;
      if (d.same) continue;
      std::fprintf(out, "%s\n", DescribeDifference(file, fresh / name, d).c_str());
      ++differing;
    }
  }
  int files = 2 * TestCount;
  if (missing + differing == 0) return ExitOk;
  std::fprintf(out, "verify: %d of %d files identical, %d differ, %d missing\n",
               files - missing - differing, files, differing, missing);
  return ExitFailed;
}

int RunVerify(const VerifyOptions& options) {
  SignalGuard guard;
  fs::path dir = options.dir;
  if (!RequireFolder("verify", dir)) return ExitUsage;
  TempFolder fresh;
  fs::path generator;
  std::string message;
  bool made = MakeFreshSet(&fresh, &generator, &message);
  int status = ExitUsage;
  if (made && PendingSignal() == 0) status = CompareSets(fresh.path(), dir, stdout, &message);
  std::string folder = fresh.path().string();
  bool removed = fresh.Remove();
  if (PendingSignal() != 0) RaisePendingSignal();
  if (!removed) std::fprintf(stderr, "nolpkit verify: could not remove %s\n", folder.c_str());
  if (status == ExitUsage) {
    std::fprintf(stderr, "nolpkit verify: %s", message.c_str());
    if (message.empty() || message.back() != '\n') std::fputc('\n', stderr);
    return ExitUsage;
  }
  if (status == ExitOk)
    std::printf("verify: all %d files of %s are identical to a fresh run of %s\n", 2 * TestCount,
                dir.c_str(), generator.c_str());
  std::fflush(stdout);
  return status;
}

}  // namespace nolpkit
