// Writing without harm to what stands there: a file made only where nothing is, a file
// replaced only by a whole one, and a folder built beside its place to be renamed into
// it when it is whole.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace nolpkit {

// Makes the file path, which must not exist yet (no file, no link: nothing is followed
// and nothing overwritten), and writes bytes to it. False with message when it cannot.
bool WriteNewFile(const std::filesystem::path& path, std::string_view bytes, std::string* message);

// Writes (or replaces) path with bytes: they are written to PATH.partial by WriteNewFile
// and renamed over path, so a reader never sees half of them. False with message set
// when it cannot.
bool ReplaceFile(const std::filesystem::path& path, std::string_view bytes, std::string* message);

// Makes a private folder beside out, named .OUT.partial-XXXXXX, with the permissions of
// an ordinary folder, for a whole folder to be built in and renamed to out. False with
// message set when it cannot.
bool MakeStagingFolder(const std::filesystem::path& out, std::filesystem::path* staging,
                       std::string* message);

}  // namespace nolpkit
