// The generator found and run in a private folder: the fresh set that verify and
// export hold the set in a folder to.
#pragma once

#include <filesystem>
#include <string>

#include "base/temp_folder.h"

namespace nolpkit {

// The generator to run: $NOLPGEN when set, else the nolpgen beside self (the kit's own
// path; none when empty), else the first nolpgen on PATH. False with message set when
// there is none.
bool FindGenerator(const std::filesystem::path& self, std::filesystem::path* generator,
                   std::string* message);

// Runs the generator FindGenerator finds in a fresh folder of its own and checks that it
// ended well. On success true with the folder holding its 96 files; otherwise false,
// with message saying why (its console output and exit status included when it failed;
// the files it did not write named, without the folder's path, when it exited 0). With
// ran, *ran says whether the generator was started at all: false when it could not be
// found or run (no folder, no pipe, no process), which is no fault of the set's.
bool MakeFreshSet(const std::filesystem::path& self, TempFolder* folder,
                  std::filesystem::path* generator, std::string* message, bool* ran = nullptr);

}  // namespace nolpkit
