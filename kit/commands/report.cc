// nolpkit report: the figures gathered (report_data.h), drawn into one page
// (report_page.h) and written by the kit's rule for what it writes: a new file, or a
// regular file that is none of the files the page is made from; nothing is left on a
// failure.
#include "commands/report.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/messages.h"
#include "base/program_run.h"
#include "base/safe_write.h"
#include "exit_status.h"
#include "report/report_data.h"
#include "report/report_page.h"
#include "set/set_files.h"
#include "trial/catalogue.h"

namespace nolpkit {

namespace fs = std::filesystem;

namespace {

// True when path lies in folder or below it, links resolved where they exist.
bool InsideFolder(const fs::path& path, const fs::path& folder) {
  std::error_code ec1, ec2;
  const fs::path where = fs::weakly_canonical(fs::absolute(path, ec1), ec1);
  const fs::path base = fs::weakly_canonical(fs::absolute(folder, ec2), ec2);
  if (ec1 || ec2) return false;
  const fs::path relative = where.lexically_relative(base);
  return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

int RunReport(const ReportOptions& options, const Context& context) {
  ReportGathering what;
  what.dir = options.dir;
  what.extra = options.extra;
  what.strength = !options.noStrength;
  what.unsafe = options.unsafe;
  what.noCache = options.noCache;
  what.jobs = options.jobs;
  if (!RequireFolder("report", what.dir)) return ExitUsage;
  if (!what.extra.empty() && !RequireFolder("report", what.extra)) return ExitUsage;
  std::string message;
  if (HoldsNoSet(what.dir, &message)) {
    std::fprintf(stderr, "nolpkit report: %s\n", message.c_str());
    return ExitUsage;
  }
  const fs::path out = options.out;
  const std::vector<fs::path> inputs = ReportInputs(context, what);
  // Refused before the long work, and checked again when the page is written.
  if (!MayReplace(out, inputs, &message)) {
    std::fprintf(stderr, "nolpkit report: %s; nothing written\n", message.c_str());
    return ExitUsage;
  }
  const PlaceAtStart place = LookAtPlace(out);
  // Nor a new file in the catalogue, which would then be one of its solutions.
  fs::path catalogue;
  std::string ignored;
  if (FindCatalogue(context, &catalogue, &ignored) && InsideFolder(out, catalogue)) {
    std::fprintf(stderr,
                 "nolpkit report: %s: in the catalogue of solutions %s, which nolpkit does not "
                 "write into; nothing written\n",
                 out.c_str(), catalogue.c_str());
    return ExitUsage;
  }
  // What a killed run left beside the page is noted, never removed.
  const std::string note = LeftoversNote("report", out);
  if (!note.empty()) std::fprintf(stderr, "%s\n", note.c_str());

  ReportData data;
  if (!GatherReport(context, what, &data, &message, stderr)) {
    std::fprintf(stderr, "nolpkit report: %s; nothing written\n", message.c_str());
    return ExitUsage;
  }
  const std::string page = RenderReport(data);
  bool written = false;
  {
    SignalGuard guard;
    written = ReplaceFile(out, page, inputs, &message, &place);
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
  command.add_flag("--no-cache", options->noCache,
                   "compile and run every solution again: the cache neither read nor written");
  command.add_option("-j,--jobs", options->jobs, "runs side by side (0: every processor)")
      ->capture_default_str();
  command.footer(
      "The page is one self-contained HTML file: it fetches nothing and opens from the file "
      "system. The strength matrix runs every solution of the kit's catalogue on every test, "
      "in the sandbox.");
  return [options, context] { return RunReport(*options, context); };
}

}  // namespace nolpkit
