// nolpkit: the problem setter's kit beside nolpgen. The table below is the program's
// command line: each subcommand declares its own options (subcommand.h) and runs
// from its own source; the exit statuses come from exit_status.h.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "check.h"
#include "exit_status.h"
#include "export.h"
#include "extra.h"
#include "judge.h"
#include "run.h"
#include "stats.h"
#include "strength.h"
#include "subcommand.h"
#include "validate.h"
#include "verify.h"
#include "version.h"

namespace {

using namespace nolpkit;

struct Subcommand {
  const char* name;
  const char* description;
  Declare declare;
};

// In the order of nolpkit --help.
const Subcommand subcommands[] = {
    {"validate", "Check input files strictly against the task's format and limits",
     DeclareValidate},
    {"judge", "Print the answers of one input file by the kit's own second judge", DeclareJudge},
    {"check", "Validate every input of a set, judge it again and compare with its answers",
     DeclareCheck},
    {"verify", "Run nolpgen in a private folder and compare all 96 files byte for byte",
     DeclareVerify},
    {"stats", "Describe the set, one row per test", DeclareStats},
    {"export", "Write the set as a problem package (ICPC/Kattis layout, DOMjudge imports it)",
     DeclareExport},
    {"run", "Run solutions sandboxed on every test and give each a verdict", DeclareRun},
    {"strength", "Run the kit's catalogue of solutions: which wrong ones the set rejects",
     DeclareStrength},
    {"extra", "Write the supplementary tests, which reject what the 48 let through", DeclareExtra},
};

}  // namespace

int main(int argc, char** argv) {
  Context context;
  std::error_code ec;
  context.self = std::filesystem::canonical("/proc/self/exe", ec);
  if (ec) context.self = argv[0];

  CLI::App app{"nolpkit: validate, cross-judge, verify, describe and package the nolp test set",
               "nolpkit"};
  app.set_version_flag("--version", "nolpkit " NOLPKIT_VERSION);
  app.require_subcommand(1);

  std::vector<CLI::App*> commands;
  std::vector<Runner> runners;
  for (const Subcommand& s : subcommands) {
    CLI::App* command = app.add_subcommand(s.name, s.description);
    runners.push_back(s.declare(*command, context));
    // The subcommand's own note, then its rows of the exit statuses.
    const std::string note = command->get_footer();
    command->footer((note.empty() ? "" : note + "\n") + ExitStatusHelp(s.name));
    commands.push_back(command);
  }
  // Set after the subcommands, which would otherwise take it as their own.
  app.footer(ExitStatusHelp({}) + "\n");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int status = app.exit(e);
    return status == 0 ? 0 : ExitUsage;
  }
  for (std::size_t i = 0; i < commands.size(); ++i) {
    if (*commands[i]) return runners[i]();
  }
  return ExitUsage;  // require_subcommand(1) leaves no other way
}
