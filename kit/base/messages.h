// How the kit words what it meets: a path with the system's reason, a byte and a
// number as a reader wants to see them, and the folder check that the subcommands
// reading a set start with.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

namespace nolpkit {

// "PATH: why" for the error code ec.
std::string PathError(const std::filesystem::path& path, const std::error_code& ec);

// "PATH: why" for the errno value error.
std::string ErrnoText(const std::filesystem::path& path, int error);

// A byte as a reader wants to see it: 'x' for a printable one, \r, \n, \t or \xNN
// for others, "end of file" for -1.
std::string ShowByte(int byte);

// n with a comma between groups of three digits: 46,995,520.
std::string WithThousands(std::int64_t n);

// True when dir is a folder. Otherwise says "nolpkit SUBCOMMAND: DIR: why" on standard
// error, why being the system's reason where it gave one and "not a folder" otherwise,
// and answers false: the subcommand then ends with its usage status.
bool RequireFolder(const char* subcommand, const std::filesystem::path& dir);

// Flushes standard output, as a subcommand does before it writes to standard error.
// The stream keeps its error mark when this fails, but the system's reason would be
// lost: it is kept for the check main makes when the subcommand ends.
void FlushStandardOutput();

// The system's reason of the first failed FlushStandardOutput; 0 when none failed.
int StandardOutputError();

}  // namespace nolpkit
