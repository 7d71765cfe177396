// The shells' completions of nolpkit, written from the very table of subcommands and
// options that --help prints, so that the two cannot drift: `nolpkit completion bash`
// and `nolpkit completion zsh` print them, and the build installs what they print.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace nolpkit {

// The completion script of app for shell ("bash" or "zsh"): app's own options and
// subcommands, each subcommand's options, the values of an option that takes one of a
// few (as its --help lists them), folders for a DIR, files for a FILE and for every
// positional argument. Subcommands of no group (hidden from --help) are left out.
std::string CompletionScript(const CLI::App& app, const std::string& shell);

}  // namespace nolpkit
