// nolpkit extra: the supplementary tests, built in a private folder beside OUT and
// renamed into its place once whole, so that a failure leaves nothing behind.
#include "commands/extra.h"

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>
#include <vector>

#include "base/messages.h"
#include "base/program_run.h"
#include "base/safe_write.h"
#include "exit_status.h"
#include "set/extra_hacks.h"
#include "set/extra_tests.h"
#include "set/set_files.h"

namespace nolpkit {

namespace fs = std::filesystem;

namespace {

// The exit status of a claim of OUT's place: taken by another run is a refusal.
int ExitOfClaim(Claim claim) {
  return claim == Claim::Made ? ExitOk : claim == Claim::Taken ? ExitFailed : ExitUsage;
}

// OUT may be made, or is an empty folder the tests may take the place of.
int CheckOut(const fs::path& out, std::string* message) {
  struct stat info;
  if (lstat(out.c_str(), &info) != 0) {
    const int error = errno;
    const fs::path parent = out.parent_path().empty() ? fs::path(".") : out.parent_path();
    std::error_code ec;
    if (error == ENOENT && fs::is_directory(parent, ec)) return ExitOk;
    *message = error == ENOENT ? parent.string() + ": not a folder (OUT goes into it)"
                               : ErrnoText(out, error);
    return ExitUsage;
  }
  std::error_code ec;
  if (S_ISDIR(info.st_mode) && fs::is_empty(out, ec) && !ec) return ExitOk;
  *message = out.string() + ": exists and is not an empty folder; nothing written";
  return ExitFailed;
}

}  // namespace

int RunExtra(const ExtraOptions& options) {
  fs::path out = options.out;
  while (!out.has_filename() && out.has_parent_path() && out != out.root_path())
    out = out.parent_path();  // "extra/" is the folder extra
  std::string message;
  int status = CheckOut(out, &message);
  if (status != ExitOk) {
    std::fprintf(stderr, "nolpkit extra: %s\n", message.c_str());
    return status;
  }
  // The kept counterexamples, read before anything is written.
  const std::size_t own = ExtraTests(options.lf).size();
  ExtraTest hacks;
  if (!options.hacks.empty() &&
      !HacksTest(options.hacks, static_cast<int>(own) + 1, options.lf, &hacks, &message)) {
    std::fprintf(stderr, "nolpkit extra: %s; nothing written\n", message.c_str());
    return ExitUsage;
  }
  // An interrupt ends the command once the private folder is gone, or once the tests
  // are in place.
  SignalGuard guard;
  fs::path staging;
  if (!MakeStagingFolder(out, &staging, &message)) {
    std::fprintf(stderr, "nolpkit extra: %s\n", message.c_str());
    return ExitUsage;
  }
  bool written = WriteExtraTests(staging, options.lf, &message);
  if (written && !options.hacks.empty())
    written = WriteNewFile(staging / hacks.inputName, hacks.input, &message) &&
              WriteNewFile(staging / hacks.answerName, hacks.answer, &message) &&
              WriteNewFile(staging / ExtraDescriptionName(static_cast<int>(own) + 1),
                           hacks.description + (options.lf ? "\n" : "\r\n"), &message);
  status = written ? ExitOk : ExitUsage;
  // Placed where nothing is, or an empty folder; refused as above when another run
  // has taken the place meanwhile.
  bool placed = false;
  if (status == ExitOk && PendingSignal() == 0) {
    status = ExitOfClaim(PlaceFolder(staging, out, &message));
    placed = status == ExitOk;
  }
  if (status == ExitFailed) message += "; nothing written";
  if (PendingSignal() != 0) {
    std::error_code ec;
    if (!placed) fs::remove_all(staging, ec);
    RaisePendingSignal();
  }
  if (!placed) {
    std::error_code ec;
    fs::remove_all(staging, ec);
    std::fprintf(stderr, "nolpkit extra: %s\n", message.c_str());
    if (ec)
      std::fprintf(stderr, "nolpkit extra: could not remove %s: %s\n", staging.c_str(),
                   ec.message().c_str());
    else if (status != ExitFailed)
      std::fprintf(stderr, "nolpkit extra: nothing written\n");
    return status;
  }
  const std::size_t count = own + (options.hacks.empty() ? 0 : 1);
  std::printf(
      "extra: wrote %s: %zu supplementary tests, extra.i01..i%02zu (input), "
      "extra.o01..o%02zu (answer), extra.d01..d%02zu (what each targets)%s\n",
      out.c_str(), count, count, count, count, options.lf ? ", line feed line ends" : "");
  return ExitOk;
}

Runner DeclareExtra(CLI::App& command, const Context&) {
  auto options = std::make_shared<ExtraOptions>();
  command.add_option("OUT", options->out, "a new or empty folder")->required();
  command.add_flag("--lf", options->lf, "line feed line ends (default: CR LF, as the 48)");
  command
      .add_option("--hacks", options->hacks,
                  "one more test after the others: every case of the counterexamples of DIR "
                  "(its NAME.in files, sorted; nolpkit hack writes them)")
      ->type_name("DIR");
  command.footer(
      "Writes extra.iNN (input), extra.oNN (answer) and extra.dNN (one line: what the\n"
      "test targets) for each supplementary test; the same bytes on every run.");
  return [options] { return RunExtra(*options); };
}

}  // namespace nolpkit
