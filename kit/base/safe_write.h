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
// A folder the kit builds (export's package, extra's tests) is built under a name of its
// own beside its place and renamed into it only where nothing is, or an empty folder; a
// file that must be new (OUT.zip) is made whole under a name of its own and linked into
// its place, which fails where anything stands. Nothing is put in place until it is
// whole, the place is claimed in one step that cannot replace another run's result, and
// a run removes only what it made: of two runs at once one places its result and the
// other is refused.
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

// What stood at a place when a command began, for ReplaceFile to claim it only while
// that still stands.
struct PlaceAtStart {
  bool taken = false;  // something stood there
  unsigned long long device = 0, inode = 0;
};
PlaceAtStart LookAtPlace(const std::filesystem::path& path);

// Writes (or replaces) path with bytes under the rule above, path checked by
// MayReplace first. A new file is claimed where nothing stands still; an existing one
// is replaced only while it is the same file. With start, "still" is since then (the
// command's beginning), so that of two runs at once one writes the file and the other
// is refused. False with message set when it cannot; nothing is left behind.
bool ReplaceFile(const std::filesystem::path& path, std::string_view bytes,
                 const std::vector<std::filesystem::path>& inputs, std::string* message,
                 const PlaceAtStart* start = nullptr);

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

// How a claim of a place (PlaceFolder, ClaimPlace) went.
enum class Claim {
  Made,    // the result is in place
  Taken,   // something stands there by now (another run's result): left as it is
  Failed,  // another failure, told by the message
};

// Puts the folder staging (MakeStagingFolder's, whole) in out's place, where nothing
// stands or an empty folder: claimed in one step that fails when anything else is there
// by then (another run's result, say), which is left as it is. Taken with message
// "OUT: exists and is not an empty folder" when out was taken meanwhile. staging is
// left to the caller unless Made.
Claim PlaceFolder(const std::filesystem::path& staging, const std::filesystem::path& out,
                  std::string* message);

// Claims place for the whole file made (beside place, on its file system) by a hard
// link, which fails when anything at all stands there; made keeps its name. Taken with
// message "PLACE: exists" when place was taken meanwhile.
Claim ClaimPlace(const std::filesystem::path& made, const std::filesystem::path& place,
                 std::string* message);

// Takes back a ClaimPlace: removes place only while it is still the file made (the same
// device and inode), never what another run put there. True when place is not made's.
bool UnclaimPlace(const std::filesystem::path& made, const std::filesystem::path& place);

}  // namespace nolpkit
