// nolpkit extra: the supplementary tests written into a folder of their own, each
// test's input (extra.iNN), answer (extra.oNN) and one-line description (extra.dNN).
#pragma once

#include <filesystem>
#include <string>

#include "subcommand.h"

namespace nolpkit {

struct ExtraOptions {
  std::string out;  // a new or empty folder
  bool lf = false;  // line feed line ends instead of CR LF
};

// The name of supplementary test k's description file, "extra.dNN".
std::string ExtraDescriptionName(int k);

// Writes every file of the supplementary tests into folder, which must be empty, by
// WriteNewFile. False with message set when one cannot be written.
bool WriteExtraTests(const std::filesystem::path& folder, bool lf, std::string* message);

int RunExtra(const ExtraOptions& options);

// Declares extra's options on command; the runner runs RunExtra on them.
Runner DeclareExtra(CLI::App& command, const Context& context);

}  // namespace nolpkit
