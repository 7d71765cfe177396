// nolpkit report: the figures gathered (report_data.h), drawn into one page
// (report_page.h) and written by the kit's rule for what it writes: a new file, or a
// regular file that is none of the files the page is made from; nothing is left on a
// failure.
#include "report.h"

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "exit_status.h"
#include "messages.h"
#include "program_run.h"
#include "report_data.h"
#include "report_page.h"
#include "safe_write.h"

namespace nolpkit {

namespace fs = std::filesystem;

namespace {

// True when out may be written: nothing stands there, or a regular file (not a link)
// that is none of inputs. Otherwise false with message set.
bool MayWriteReport(const fs::path& out, const std::vector<fs::path>& inputs,
                    std::string* message) {
  struct stat place;
  if (lstat(out.c_str(), &place) != 0) {
    if (errno == ENOENT) return true;
    *message = ErrnoText(out, errno);
    return false;
  }
  if (!S_ISREG(place.st_mode)) {
    *message = out.string() + ": not a regular file";
    return false;
  }
  std::error_code ec;
  for (const fs::path& input : inputs) {
    struct stat file;
    bool same = stat(input.c_str(), &file) == 0 && file.st_dev == place.st_dev &&
                file.st_ino == place.st_ino;
    if (same || fs::weakly_canonical(input, ec) == fs::weakly_canonical(out, ec)) {
      *message = out.string() + ": a file the page is made from";
      return false;
    }
  }
  return true;
}

}  // namespace

int RunReport(const ReportOptions& options, const Context& context) {
  ReportGathering what;
  what.dir = options.dir;
  what.extra = options.extra;
  what.strength = !options.noStrength;
  what.unsafe = options.unsafe;
  what.jobs = options.jobs;
  if (!RequireFolder("report", what.dir)) return ExitUsage;
  if (!what.extra.empty() && !RequireFolder("report", what.extra)) return ExitUsage;
  const fs::path out = options.out;
  const std::vector<fs::path> inputs = ReportInputs(context, what);
  std::string message;
  // Refused before the long work, and checked again when the page is written.
  if (!MayWriteReport(out, inputs, &message)) {
    std::fprintf(stderr, "nolpkit report: %s; nothing written\n", message.c_str());
    return ExitUsage;
  }

  ReportData data;
  if (!GatherReport(context, what, &data, &message, stderr)) {
    std::fprintf(stderr, "nolpkit report: %s; nothing written\n", message.c_str());
    return ExitUsage;
  }
  const std::string page = RenderReport(data);
  bool written = false;
  {
    SignalGuard guard;
    written = MayWriteReport(out, inputs, &message) && ReplaceFile(out, page, &message);
  }
  if (PendingSignal() != 0) RaisePendingSignal();
  if (!written) {
    std::fprintf(stderr, "nolpkit report: %s; nothing written\n", message.c_str());
    return ExitUsage;
  }
  std::string failed;
  for (const ReportVerdict& v : data.verdicts)
    if (!v.passed) failed += (failed.empty() ? "" : ", ") + v.command + " of " + v.subject;
  std::printf("report: %s written, %s bytes; %s\n", out.c_str(),
              WithThousands(static_cast<std::int64_t>(page.size())).c_str(),
              failed.empty() ? "every verdict passed" : ("failed: " + failed).c_str());
  return failed.empty() ? ExitOk : ExitFailed;
}

Runner DeclareReport(CLI::App& command, const Context& context) {
  auto options = std::make_shared<ReportOptions>();
  command.add_option("OUT", options->out, "the page to write (HTML)")->required();
  command.add_option("-C,--dir", options->dir, "the folder of the set")
      ->type_name("DIR")
      ->capture_default_str();
  command
      .add_option("--extra", options->extra,
                  "the folder of the supplementary tests (extra.i01, extra.o01, ...)")
      ->type_name("DIR");
  command.add_flag("--no-strength", options->noStrength,
                   "leave out the strength matrix (no solution is run)");
  command.add_flag("--unsafe", options->unsafe, "run the catalogue's solutions without a sandbox");
  command.add_option("-j,--jobs", options->jobs, "runs side by side (0: every processor)")
      ->capture_default_str();
  command.footer(
      "The page is one self-contained HTML file: it fetches nothing and opens from the file "
      "system. The strength matrix runs every solution of the kit's catalogue on every test, "
      "in the sandbox.");
  return [options, context] { return RunReport(*options, context); };
}

}  // namespace nolpkit
