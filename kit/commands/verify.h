// nolpkit verify: the set in a folder against a fresh run of the generator, byte for
// byte.
#pragma once

#include <string>

#include "subcommand.h"

namespace nolpkit {

struct VerifyOptions {
  std::string dir = ".";
  std::string extra;  // the supplementary tests, compared with a fresh writing; empty: none
};

int RunVerify(const VerifyOptions& options, const Context& context);

// Declares verify's options on command; the runner runs RunVerify on them.
Runner DeclareVerify(CLI::App& command, const Context& context);

}  // namespace nolpkit
