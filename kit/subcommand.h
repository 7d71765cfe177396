// What every subcommand of nolpkit is to main.cc: a function that declares the
// subcommand's options on its CLI::App and hands back what runs it once the command
// line is parsed. The table of subcommands is in main.cc.
#pragma once

#include <filesystem>
#include <functional>

namespace CLI {
class App;
}

namespace nolpkit {

// What main knows that a subcommand may need.
struct Context {
  std::filesystem::path self;  // the program's own path; verify looks beside it for nolpgen
};

// Runs the subcommand on the options parsed; returns its exit status (exit_status.h).
using Runner = std::function<int()>;

// Adds the subcommand's options to command (and its own note, as command's footer,
// which main follows with its exit statuses); returns its runner.
using Declare = Runner (*)(CLI::App& command, const Context& context);

}  // namespace nolpkit
