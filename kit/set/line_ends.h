// Line ends converted by a transfer: every CR LF of a file turned into LF, as dos2unix,
// an FTP transfer in text mode or a Git setting does. A whole set so converted gets one
// plain sentence from each subcommand in place of a fault in every file.
#pragma once

#include <filesystem>
#include <string>

namespace nolpkit {

// True when path holds line feeds and not one carriage return in its first 64 KiB.
bool LooksConvertedToLf(const std::filesystem::path& path);

// True when message is the validator's fault of a line feed without a carriage return
// and the file at path looks converted: the fault is the conversion's, not the file's own.
bool FaultLooksConverted(const std::string& message, const std::filesystem::path& path);

// True when all 96 files of the set in dir look converted.
bool SetLooksConvertedToLf(const std::filesystem::path& dir);

// "the 96 files of the set" in the current folder, else "the 96 files of DIR".
std::string SetFilesNamed(const std::filesystem::path& dir);

// The sentence: what (e.g. "the 96 files of set", "nolp.i01"), "look(s) converted to
// line feed line ends ...", then how to read them anyway when lfCommand names the
// command with --lf, and that running nolpgen again writes the originals.
std::string ConvertedNote(const std::string& what, bool plural, const std::string& lfCommand);

}  // namespace nolpkit
