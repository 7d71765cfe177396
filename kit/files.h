// Files and programs as the kit's verify, stats and export need them: byte comparison
// with the first differing position, private temporary folders, files made only where
// nothing stands, programs run without a shell, and the run of a fresh test set.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace nolpkit {

// Where two files part. Lines and columns count from 1, columns in bytes; a line ends
// after its line feed, so a carriage return is the last column of its line.
struct Difference {
  bool same = true;          // the files hold the same bytes
  std::uint64_t offset = 0;  // the first byte where they differ, or the shorter's length
  std::uint64_t line = 1;    // the line of that byte
  std::uint64_t column = 1;  // its column
  int first = -1;            // the byte of the first file there, -1 where it has ended
  int second = -1;           // the byte of the second file there, -1 where it has ended
};

// True when dir is a folder. Otherwise says "nolpkit SUBCOMMAND: DIR: why" on standard
// error, why being the system's reason where it gave one and "not a folder" otherwise,
// and answers false: the subcommand then ends with its usage status.
bool RequireFolder(const char* subcommand, const std::filesystem::path& dir);

// Compares two files byte for byte, reading both in chunks, so that a file of any size
// costs a fixed amount of memory. False with message "PATH: why" when one cannot be read.
bool CompareFiles(const std::filesystem::path& first, const std::filesystem::path& second,
                  Difference* difference, std::string* message);

// A byte as a reader wants to see it: 'x' for a printable one, \r, \n, \t or \xNN
// for others, "end of file" for -1.
std::string ShowByte(int byte);

// A private folder made with mkdtemp under $TMPDIR (or /tmp when it is unset), removed
// with everything in it when the object goes.
class TempFolder {
 public:
  TempFolder() = default;
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() { Remove(); }
  // Makes the folder; false with message set when it cannot.
  bool Make(std::string* message);
  // Removes it now; true when it is gone.
  bool Remove();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// What a program run by RunProgram did.
struct ProgramRun {
  bool started = false;  // it was found and executed
  int exitCode = -1;     // its exit status, -1 when a signal ended it
  int signal = 0;        // the signal that ended it, 0 when it exited
  std::string output;    // its standard output, at most outputLimit bytes of it
};

// While one lives, an interrupt, hang-up or termination sent to us does not end the
// process: it is passed on to the program RunProgram runs, if any, and kept for
// PendingSignal, so that the holder lives to remove its temporary folders and half-
// written output, and then ends by RaisePendingSignal.
class SignalGuard {
 public:
  SignalGuard();
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;
  ~SignalGuard();
};

// The signal that arrived while a SignalGuard lived, 0 when none.
int PendingSignal();

// Ends the process by the pending signal, as it would have ended without the guard.
[[noreturn]] void RaisePendingSignal();

// Runs program with no arguments in folder, standard input on /dev/null, standard
// output captured (the part past outputLimit read and dropped), standard error shared
// with ours. No shell takes part. False with message set when it cannot be started.
bool RunProgram(const std::filesystem::path& program, const std::filesystem::path& folder,
                ProgramRun* run, std::string* message, std::size_t outputLimit = 1 << 16);

// The generator verify runs: $NOLPGEN when set, else the nolpgen beside this program,
// else the first nolpgen on PATH. False with message set when there is none.
bool FindGenerator(std::filesystem::path* generator, std::string* message);

// Runs the generator in a fresh folder of its own and checks that it ended well. On
// success true with the folder holding its 96 files; otherwise false, with message
// saying why (its console output and exit status included when it failed).
bool MakeFreshSet(TempFolder* folder, std::filesystem::path* generator, std::string* message);

// Makes the file path, which must not exist yet (no file, no link: nothing is followed
// and nothing overwritten), and writes bytes to it. False with message when it cannot.
bool WriteNewFile(const std::filesystem::path& path, std::string_view bytes, std::string* message);

// "PATH: why" for the error code ec.
std::string PathError(const std::filesystem::path& path, const std::error_code& ec);

// n with a comma between groups of three digits: 46,995,520.
std::string WithThousands(std::int64_t n);

}  // namespace nolpkit
