// nolpkit: the problem setter's kit beside nolpgen. This file declares the command
// line; every subcommand is a function of its own source (commands.h).
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <string>

#include "kit/commands.h"

namespace nolpkit {
std::filesystem::path selfPath;
}

namespace {

const char* const exitCodes =
    "Exit status:\n"
    "  validate  42 every file is valid, 43 a file is not, 2 usage or unreadable file\n"
    "  check     0 all 48 tests agree, 1 a test does not, 2 usage error\n"
    "  verify    0 all 96 files are identical, 1 they are not, 2 usage error\n"
    "  judge, stats, export  0 done, 1 refused, 2 usage or I/O error\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace nolpkit;
  std::error_code ec;
  selfPath = std::filesystem::canonical("/proc/self/exe", ec);
  if (ec) selfPath = argv[0];

  CLI::App app{"nolpkit: validate, cross-judge, verify, describe and package the nolp test set",
               "nolpkit"};
  app.set_version_flag("--version", "nolpkit " NOLPKIT_VERSION);
  app.footer(exitCodes);
  app.require_subcommand(1);

  ValidateOptions validate;
  auto* validateCmd = app.add_subcommand(
      "validate", "Check input files strictly against the task's format and limits");
  validateCmd->add_option("FILE", validate.files, "input files (none: standard input)");
  validateCmd->add_flag("--lf", validate.lf, "lines end in line feed alone, not CR LF");
  validateCmd->footer(
      "Exit status: 42 every file is valid, 43 a file is not, 2 usage or "
      "unreadable file. Faults go to standard error as FILE:LINE:COLUMN: what.");

  JudgeOptions judge;
  auto* judgeCmd = app.add_subcommand(
      "judge", "Print the answers of one input file by the kit's own second judge");
  judgeCmd->add_option("FILE", judge.file, "a valid input file")->required();
  judgeCmd->add_flag("--lf", judge.lf, "lines end in line feed alone, not CR LF");

  CheckOptions check;
  auto* checkCmd = app.add_subcommand(
      "check", "Validate every input of a set, judge it again and compare with its answers");
  checkCmd->add_option("DIR", check.dir, "the folder of the set")->capture_default_str();
  checkCmd->footer("Exit status: 0 all 48 tests agree, 1 one does not, 2 usage error.");

  VerifyOptions verify;
  auto* verifyCmd = app.add_subcommand(
      "verify", "Run nolpgen in a private folder and compare all 96 files byte for byte");
  verifyCmd->add_option("DIR", verify.dir, "the folder of the set")->capture_default_str();
  verifyCmd->footer(
      "The generator run is $NOLPGEN when set, else the nolpgen beside nolpkit, else the first "
      "on PATH.\nExit status: 0 all 96 files are identical, 1 they are not, 2 usage error or "
      "nolpgen failed (its report is shown).");

  StatsOptions stats;
  auto* statsCmd = app.add_subcommand("stats", "Describe the set, one row per test");
  statsCmd->add_option("DIR", stats.dir, "the folder of the set")->capture_default_str();
  statsCmd->add_flag("--tsv", stats.tsv, "tab-separated values with a header line");
  statsCmd->add_option("--svg", stats.svg, "also draw the set as an SVG picture in this file")
      ->type_name("FILE");
  statsCmd->footer(
      "Warnings (a file whose answers are all the same) go to standard error.\nExit status: 0 "
      "done, 1 a file of the set is not valid, 2 usage or I/O error.");

  ExportOptions exportOptions;
  auto* exportCmd = app.add_subcommand(
      "export", "Write the set as a problem package (ICPC/Kattis layout, DOMjudge imports it)");
  exportCmd->add_option("OUT", exportOptions.out, "the package folder to make")->required();
  exportCmd->add_option("-C,--dir", exportOptions.dir, "the folder of the set")
      ->type_name("DIR")
      ->capture_default_str();
  exportCmd->add_flag("--zip", exportOptions.zip, "also write OUT.zip");
  exportCmd->add_flag("--lf", exportOptions.lf, "write the data with line feed line ends");
  exportCmd->footer(
      "Only a set identical to a fresh run of nolpgen is exported.\nExit status: 0 the package "
      "is written, 1 refused (OUT is not an empty folder, OUT.zip exists, or the set differs), 2 "
      "usage or I/O error; a failure removes what it wrote.");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int status = app.exit(e);
    return status == 0 ? 0 : ExitUsage;
  }

  if (*validateCmd) return RunValidate(validate);
  if (*judgeCmd) return RunJudge(judge);
  if (*checkCmd) return RunCheck(check);
  if (*verifyCmd) return RunVerify(verify);
  if (*statsCmd) return RunStats(stats);
  return RunExport(exportOptions);
}
