// nolpkit verify: the set in a folder against a fresh run of the generator, byte for
// byte.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "subcommand.h"

namespace nolpkit {

struct VerifyOptions {
  std::string dir = ".";
  std::string extra;  // the supplementary tests, compared with a fresh writing; empty: none
};

int RunVerify(const VerifyOptions& options, const Context& context);

// The supplementary tests in extra against a fresh writing of them into the folder
// written (which must not exist yet; the caller removes it), in the line ends of
// extra's first input (extra --lf writes LF alone), compared byte for byte: all three
// files of each test. The comparison's lines go to out. ExitOk, ExitFailed, or
// ExitUsage with message set; *lf says which line ends were written.
int CompareExtraWithKit(const std::filesystem::path& extra, const std::filesystem::path& written,
                        std::FILE* out, bool* lf, std::string* message);

// Declares verify's options on command; the runner runs RunVerify on them.
Runner DeclareVerify(CLI::App& command, const Context& context);

}  // namespace nolpkit
