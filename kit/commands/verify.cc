// nolpkit verify: the set in a folder against a fresh run of the generator, byte for
// byte. The generator runs in a private folder that goes again whatever happens, so a
// verification leaves nothing behind and cannot be fooled by files lying around.
#include "commands/verify.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/messages.h"
#include "base/program_run.h"
#include "base/temp_folder.h"
#include "exit_status.h"
#include "set/compare_sets.h"
#include "set/extra_tests.h"
#include "set/fresh_set.h"
#include "set/set_files.h"

namespace nolpkit {

namespace fs = std::filesystem;

int RunVerify(const VerifyOptions& options, const Context& context) {
  SignalGuard guard;
  fs::path dir = options.dir;
  if (!RequireFolder("verify", dir)) return ExitUsage;
  std::string none;
  if (HoldsNoSet(dir, &none)) {
    std::fprintf(stderr, "nolpkit verify: %s\n", none.c_str());
    return ExitFailed;
  }
  const fs::path extra = options.extra;
  if (!extra.empty() && !RequireFolder("verify", extra)) return ExitUsage;
  TempFolder fresh;
  fs::path generator;
  std::string message;
  bool made = MakeFreshSet(context.self, &fresh, &generator, &message);
  int status = ExitUsage;
  if (made && PendingSignal() == 0) status = CompareSets(fresh.path(), dir, stdout, &message);
  if (status == ExitOk)
    std::printf("verify: all %d files of %s are identical to a fresh run of %s\n", 2 * TestCount,
                dir.c_str(), generator.c_str());
  // The supplementary tests written afresh beside the fresh set, in the line ends of
  // the folder's first input (extra --lf writes LF alone), and compared byte for byte.
  int extraStatus = ExitOk;
  bool extraLf = false;
  if (!extra.empty() && status != ExitUsage) {
    extraStatus = CompareExtraWithKit(extra, fresh.path() / "extra", stdout, &extraLf, &message);
    if (extraStatus == ExitUsage) status = ExitUsage;
  }
  std::string folder = fresh.path().string();
  bool removed = fresh.Remove();
  if (PendingSignal() != 0) RaisePendingSignal();
  if (!removed) std::fprintf(stderr, "nolpkit verify: could not remove %s\n", folder.c_str());
  if (status == ExitUsage) {
    std::fprintf(stderr, "nolpkit verify: %s", message.c_str());
    if (message.empty() || message.back() != '\n') std::fputc('\n', stderr);
    return ExitUsage;
  }
  if (!extra.empty() && extraStatus == ExitOk)
    std::printf(
        "verify: all %d supplementary files of %s are identical to those the kit writes "
        "(%s line ends)\n",
        3 * CountExtraTests(extra), extra.c_str(), extraLf ? "LF" : "CR LF");
  if (extraStatus == ExitFailed) status = ExitFailed;
  // Files that are not of the set: a note, not a fault.
  const std::vector<std::string> stray = StrayNames(dir);
  if (!stray.empty()) {
    constexpr std::size_t Shown = 10;
    std::string names;
    for (std::size_t i = 0; i < stray.size() && i < Shown; ++i)
      names += (i == 0 ? "" : ", ") + stray[i];
    if (stray.size() > Shown) names += " and " + std::to_string(stray.size() - Shown) + " more";
    std::printf("verify: note: %s also holds %zu %s not of the set: %s\n", dir.c_str(),
                stray.size(), stray.size() == 1 ? "name" : "names", names.c_str());
  }
  FlushStandardOutput();
  return status;
}

Runner DeclareVerify(CLI::App& command, const Context& context) {
  auto options = std::make_shared<VerifyOptions>();
  command.add_option("DIR", options->dir, "the folder of the set")->capture_default_str();
  command
      .add_option("--extra", options->extra,
                  "also the supplementary tests of this folder, against a fresh writing of "
                  "them")
      ->type_name("DIR");
  command.footer(
      "The generator run is $NOLPGEN when set, else the nolpgen beside nolpkit, else the first "
      "on PATH; when it fails, its report is shown.");
  return [options, context] { return RunVerify(*options, context); };
}

}  // namespace nolpkit
