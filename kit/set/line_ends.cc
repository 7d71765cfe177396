/*
 * Judges from the start of a file whether its carriage returns are gone, and words the sentence
 * that says so. LooksConvertedToLf is the test the other two checks build on, one for a single
 * validator message, one for a whole set. SetFilesNamed and ConvertedNote only build text and open
 * no file.
 */
#include "set/line_ends.h"

#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/descriptor.h"
#include "base/read_open.h"
#include "base/retry.h"
#include "set/set_files.h"

namespace nolpkit {

namespace fs = std::filesystem;

bool LooksConvertedToLf(const fs::path& path) {
  std::string ignored;
  Fd file(OpenRegularForReading(path, &ignored));
  if (file.fd < 0) return false;
  std::vector<char> bytes(64 * 1024);
  std::size_t got = 0;
  // A read may bring fewer bytes than asked, so reading goes on until the buffer is full, the file
  // ends or a read fails.
  while (got < bytes.size()) {
    const ssize_t n =
        Retried([&] { return read(file.fd, bytes.data() + got, bytes.size() - got); });
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  bool lineFeed = false;
  for (std::size_t i = 0; i < got; ++i) {
    if (bytes[i] == '\r') return false;
    if (bytes[i] == '\n') lineFeed = true;
  }
  return lineFeed;
}

bool FaultLooksConverted(const std::string& message, const fs::path& path) {
  // The text is matched first, so the file is opened for this one fault alone; the words must stay
  // those of the validator's ReadLineEnd.
  return message.find(": a line feed without a carriage return") != std::string::npos &&
         LooksConvertedToLf(path);
}

bool SetLooksConvertedToLf(const fs::path& dir) {
  for (const fs::path& file : SetFiles(dir))
    if (!LooksConvertedToLf(file)) return false;
  return true;
}

std::string SetFilesNamed(const fs::path& dir) {
  return ShownPath(dir, "x") == "x" ? "the 96 files of the set" : "the 96 files of " + dir.string();
}

std::string ConvertedNote(const std::string& what, bool plural, const std::string& lfCommand) {
  std::string note = what + (plural ? " look" : " looks") +
                     " converted to line feed line ends (each CR LF turned into LF, as dos2unix "
                     "or a Git setting does): ";
  if (!lfCommand.empty())
    note += lfCommand + " --lf reads " + (plural ? "them" : "it") + " as " +
            (plural ? "they are" : "it is") + "; ";
  return note + "running nolpgen again writes the originals";
}

}  // namespace nolpkit
