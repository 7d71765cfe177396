#include "set/line_ends.h"

#include <cstdio>
#include <vector>

#include "set/set_files.h"

namespace nolpkit {

namespace fs = std::filesystem;

bool LooksConvertedToLf(const fs::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::vector<char> bytes(64 * 1024);
  std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  bool lineFeed = false;
  for (std::size_t i = 0; i < got; ++i) {
    if (bytes[i] == '\r') return false;
    if (bytes[i] == '\n') lineFeed = true;
  }
  return lineFeed;
}

bool FaultLooksConverted(const std::string& message, const fs::path& path) {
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
