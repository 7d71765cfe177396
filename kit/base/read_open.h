// How the kit opens a file it reads. Every such file is the user's, and the name may
// stand for anything: a FIFO would hold an open (or a read) for ever, a device would
// give no end. So the open itself never waits, and only a regular file is read.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>

namespace nolpkit {

// What kind of thing a mode names, for a refusal: "a FIFO", "a folder", "a device",
// "a socket"; "not a regular file" for anything else that is not one.
const char* KindOfFile(mode_t mode);

// Opens path for reading without waiting (O_NONBLOCK, then the flag taken off again)
// and answers the descriptor when it is a regular file. Otherwise -1 with message set:
// "PATH: a FIFO, which nolpkit does not read", or "PATH: why" when the open fails.
int OpenRegularForReading(const std::filesystem::path& path, std::string* message);

// True when something stands at path (a file, a link, anything), or it cannot be told
// that nothing does: a file that is there and cannot be read is an input/output error,
// where a missing one is a fault of the set.
bool SomethingAt(const std::filesystem::path& path);

// Reads the regular file path, opened as above, into bytes: the whole of it, or its
// first limit + 1 bytes when it is larger (more is never read), so that a caller tells
// a file too large by bytes->size() > limit. False with message set when it cannot.
bool ReadRegularFile(const std::filesystem::path& path, std::size_t limit, std::string* bytes,
                     std::string* message);

}  // namespace nolpkit
