// nolpkit: the problem setter's kit beside nolpgen. The table below is the program's
// command line: each subcommand declares its own options (subcommand.h) and runs
// from its own source; the exit statuses come from exit_status.h.
#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/messages.h"
#include "commands/check.h"
#include "commands/completion.h"
#include "commands/export.h"
#include "commands/extra.h"
#include "commands/hack.h"
#include "commands/judge.h"
#include "commands/report.h"
#include "commands/run.h"
#include "commands/stats.h"
#include "commands/strength.h"
#include "commands/validate.h"
#include "commands/verify.h"
#include "exit_status.h"
#include "subcommand.h"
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
    {"export",
     "Write the set as a whole problem package (Kattis format: Kattis, DOMjudge, BAPCtools)",
     DeclareExport},
    {"run", "Run solutions sandboxed on every test and give each a verdict", DeclareRun},
    {"strength", "Run the kit's catalogue of solutions: which wrong ones the set rejects",
     DeclareStrength},
    {"hack", "Break a solution: search for an input it fails on, shrink it, keep it as a test",
     DeclareHack},
    {"extra", "Write the supplementary tests, which reject what the 48 let through", DeclareExtra},
    {"report", "Write the setter's report page: one HTML file showing the whole set",
     DeclareReport},
};

// The names of the subcommands, "a, b, ... or z".
std::string SubcommandList() {
  std::string list;
  const std::size_t count = sizeof subcommands / sizeof subcommands[0];
  for (std::size_t i = 0; i < count; ++i)
    list += std::string(i == 0 ? "" : i + 1 == count ? " or " : ", ") + subcommands[i].name;
  return list;
}

// Not in the table, nor in --help: the completions that the build installs print
// themselves from it with `nolpkit completion bash|zsh`.
const char* const CompletionCommand = "completion";

bool IsSubcommand(std::string_view name) {
  for (const Subcommand& s : subcommands)
    if (name == s.name) return true;
  return false;
}

// What stands first on the command line, checked before CLI11 sees it: an unknown
// subcommand or option is named as such, and "help [SUBCOMMAND]" is --help. Returns
// -1 to go on with args (rewritten for help), else the exit status.
int FirstWord(std::vector<std::string>* args) {
  if (args->empty()) {
    std::fprintf(stderr,
                 "nolpkit: a subcommand is required: %s\n"
                 "Run nolpkit --help for more.\n",
                 SubcommandList().c_str());
    return ExitUsage;
  }
  const std::string first = (*args)[0];
  if (first == "help") {
    if (args->size() == 2 && ((*args)[1] == "--help" || (*args)[1] == "-h")) args->pop_back();
    if (args->size() > 2) {
      std::fprintf(stderr, "nolpkit help: one subcommand at most\n");
      return ExitUsage;
    }
    if (args->size() == 2 && !IsSubcommand((*args)[1])) {
      std::fprintf(stderr, "nolpkit: unknown subcommand \"%s\"; the subcommands are %s\n",
                   (*args)[1].c_str(), SubcommandList().c_str());
      return ExitUsage;
    }
    args->erase(args->begin());
    args->push_back("--help");
    return -1;
  }
  if (first == "--help" || first == "-h" || first == "--version" || IsSubcommand(first) ||
      first == CompletionCommand)
    return -1;
  if (!first.empty() && first[0] == '-') {
    std::fprintf(stderr,
                 "nolpkit: unknown option %s (the version is nolpkit --version)\n"
                 "Run nolpkit --help for more.\n",
                 first.c_str());
  } else {
    std::fprintf(stderr,
                 "nolpkit: unknown subcommand \"%s\"; the subcommands are %s\n"
                 "Run nolpkit --help for more.\n",
                 first.c_str(), SubcommandList().c_str());
  }
  return ExitUsage;
}

// Standard output, flushed and closed: false, with a message on standard error, when
// anything written to it was lost (a full disk, a closed or broken file). who is
// "nolpkit" or "nolpkit SUBCOMMAND".
bool StandardOutputWritten(const std::string& who) {
  // std::cout (CLI11's help) writes through stdout, which is flushed first so that the
  // reason is seen.
  errno = 0;
  bool failed = std::fflush(stdout) != 0;
  int error = errno;
  std::cout.flush();
  if (!failed && std::ferror(stdout) != 0) {
    failed = true;
    error = StandardOutputError();  // lost in a flush the subcommand made
  }
  if (std::fclose(stdout) != 0 && !failed) {
    failed = true;
    error = errno;
  }
  if (!failed) return true;
  std::fprintf(stderr, "%s: cannot write standard output%s%s\n", who.c_str(),
               error != 0 ? ": " : "", error != 0 ? std::strerror(error) : "");
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  Context context;
  std::error_code ec;
  context.self = std::filesystem::canonical("/proc/self/exe", ec);
  if (ec) context.self = argv[0];

  std::vector<std::string> args(argv + (argc > 0 ? 1 : argc), argv + argc);
  if (int status = FirstWord(&args); status >= 0) return status;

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
  std::string shell;
  CLI::App* completion =
      app.add_subcommand(CompletionCommand, "Print the shell's completion of nolpkit");
  completion->group("");  // hidden from --help
  completion->add_option("SHELL", shell, "bash or zsh")
      ->required()
      ->check(CLI::IsMember({"bash", "zsh"}));
  // Set after the subcommands, which would otherwise take it as their own.
  app.footer(ExitStatusHelp({}) +
             "\nEvery subcommand, and --help, also exits 2 when its standard output cannot be "
             "written.\nnolpkit help [SUBCOMMAND] is the same as --help.\n");

  // Who speaks in a message: the subcommand the command line named, if any.
  auto who = [&]() -> std::string {
    for (const CLI::App* command : commands)
      if (command->parsed()) return "nolpkit " + command->get_name();
    return completion->parsed() ? std::string("nolpkit ") + CompletionCommand : "nolpkit";
  };
  int status = ExitUsage;
  try {
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
    for (std::size_t i = 0; i < commands.size(); ++i)
      if (*commands[i]) status = runners[i]();
    if (*completion) {
      std::fputs(CompletionScript(app, shell).c_str(), stdout);
      status = ExitOk;
    }
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) {
      if (dynamic_cast<const CLI::CallForVersion*>(&e) != nullptr) {
        std::printf("nolpkit %s\n", NOLPKIT_VERSION);
      } else {
        app.exit(e);  // --help, on standard output
      }
      status = ExitOk;
    } else {
      std::fprintf(stderr, "%s: %s\nRun %s --help for more.\n", who().c_str(), e.what(),
                   who().c_str());
      status = ExitUsage;
    }
  }
  if (!StandardOutputWritten(who())) return ExitUsage;
  return status;
}
