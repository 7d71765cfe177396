// Every file the kit writes goes through here, under one rule:
//
//  - a file is made only where nothing is (no file, no link: nothing is followed);
//  - an existing name is replaced only when it is a regular file and none of the
//    files the subcommand reads (the inputs it names: the same file by device and
//    inode, or the same name, even where that file is missing). A symbolic link is
//    neither followed nor replaced, whatever it points to; nor is a folder, a device,
//    a pipe or a socket: the user names the regular file itself;
//  - the bytes are written to a temporary file beside their place, made with O_EXCL
//    under a name of its own (.NAME.partial-XXXXXX), and renamed over the place when
//    whole, so a reader never sees half of them;
//  - a failure leaves nothing behind: the temporary file, or a new file cut short,
//    is removed, and what stood at the place stands as it was.
//
// A folder the kit builds (export's package) is built under a name of its own beside
// its place and renamed into it only where nothing is, or an empty folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace nolpkit {

// Makes the file path, which must not exist yet (no file, no link: nothing is followed
// and nothing overwritten), and writes bytes to it. False with message when it cannot,
// and then no file is left at path.
bool WriteNewFile(const std::filesystem::path& path, std::string_view bytes, std::string* message);

// True when path may be written by ReplaceFile: nothing is there, or a regular file
// that is none of inputs. Otherwise false with message set ("PATH: why; nothing
// written").
bool MayReplace(const std::filesystem::path& path, const std::vector<std::filesystem::path>& inputs,
                std::string* message);

// True when nothing at all stands at path (not even a dangling link): where the kit
// makes a file that must be new. Otherwise false with message set.
bool IsFreePlace(const std::filesystem::path& path, std::string* message);

// Writes (or replaces) path with bytes under the rule above, path checked by
// MayReplace first. False with message set when it cannot; nothing is left behind.
bool ReplaceFile(const std::filesystem::path& path, std::string_view bytes,
                 const std::vector<std::filesystem::path>& inputs, std::string* message);

// What a write to place that was stopped short (killed: nothing could remove it) may
// have left beside it: the names in place's folder of the form .NAME.partial-XXXXXX
// (MakeStagingFolder's and ReplaceFile's) and, with zip, NAME.XXXXXX (where libzip
// writes an archive before renaming it), sorted. The kit removes only what it made in
// the same run, so these are only noted.
std::vector<std::string> LeftoversBeside(const std::filesystem::path& place, bool zip);

// The note a one-file subcommand (report, stats --svg) gives of LeftoversBeside(place,
// false): "nolpkit COMMAND: note: beside PLACE: NAMES, left by a run that ...", or ""
// when there are none.
std::string LeftoversNote(const std::string& command, const std::filesystem::path& place);

// Makes a private folder beside out, named .OUT.partial-XXXXXX, with the permissions of
// an ordinary folder, for a whole folder to be built in and renamed to out. False with
// message set when it cannot.
bool MakeStagingFolder(const std::filesystem::path& out, std::filesystem::path* staging,
                       std::string* message);

}  // namespace nolpkit
