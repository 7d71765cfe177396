/*
 * Makes a private folder for a run under TMPDIR or /tmp, and reports those that ended runs left
 * there. A folder's name carries its maker's pid and process start time, which FindLeftovers
 * parses back and checks against the running processes, so a live run's folder is not reported.
 * MakeOfKind builds the name through TempFolderPattern, whose first call in a process also prints
 * the leftovers to stderr. Leftovers are only listed; Remove deletes the folder held in path_ and
 * nothing else.
 */
#include "base/temp_folder.h"

#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/messages.h"
#include "base/read_open.h"

namespace nolpkit {

namespace fs = std::filesystem;

namespace {

// No name can start with both, so FindLeftovers lists a folder once.
const char* const kinds[] = {"nolpkit.", "nolpkit-run-"};

fs::path TempBase() {
  const char* base = getenv("TMPDIR");
  return (base != nullptr && *base != '\0') ? base : "/tmp";
}

// The start time of process pid in clock ticks since boot (field 22 of its
// /proc/PID/stat), 0 when it cannot be read: with the pid, it names one process.
std::uint64_t StartTime(pid_t pid) {
  std::string text, ignored;
  if (!ReadRegularFile("/proc/" + std::to_string(pid) + "/stat", 4096, &text, &ignored)) return 0;
  // The command's name, in parentheses, may hold anything: fields are counted after it.
  std::size_t at = text.rfind(')');
  if (at == std::string::npos) return 0;
  // The closing parenthesis ends field 2 and each space after it opens the next field, so the loop
  // stops on the first digit of field 22, twenty spaces on.
  int field = 2;
  for (++at; at < text.size() && field < 22; ++at)
    if (text[at] == ' ') ++field;
  return std::strtoull(text.c_str() + at, nullptr, 10);
}

// Reads "PID-START.XXXXXX" after a kind; false when the name is not of that form.
bool ParseOwner(const std::string& rest, pid_t* pid, std::uint64_t* start) {
  std::size_t dash = rest.find('-');
  std::size_t dot = rest.find('.', dash == std::string::npos ? 0 : dash);
  // For 123-4567.AbCdEf, dash is 3, dot is 8 and the size is 15: the dot and the six characters
  // mkdtemp fills in make up the 7.
  if (dash == std::string::npos || dot == std::string::npos || dash == 0 || dot == dash + 1 ||
      rest.size() != dot + 7)
    return false;
  for (std::size_t i = 0; i < dot; ++i)
    if (i != dash && (rest[i] < '0' || rest[i] > '9')) return false;
  // At most nine digits, so that the number fits a 32-bit pid_t and stol cannot overflow.
  if (dash > 9) return false;
  *pid = static_cast<pid_t>(std::stol(rest.substr(0, dash)));
  *start = std::strtoull(rest.c_str() + dash + 1, nullptr, 10);
  return *pid > 0;
}

// A kill that fails for another reason, such as EPERM, still means that the process exists. A
// start time that cannot be read (0) counts as still running.
bool Gone(pid_t pid, std::uint64_t start) {
  if (kill(pid, 0) != 0 && errno == ESRCH) return true;
  const std::uint64_t now = StartTime(pid);
  return now != 0 && now != start;  // the number taken by another process since
}

// What the files under folder hold, links not followed; bounded in the entries seen.
std::uintmax_t SizeOf(const fs::path& folder) {
  std::uintmax_t bytes = 0;
  std::error_code ec;
  // An error or the millionth entry ends the walk, and the sum so far is returned.
  std::size_t seen = 0;
  for (fs::recursive_directory_iterator
           it(folder, fs::directory_options::skip_permission_denied, ec),
       end;
       !ec && it != end && seen < 1000000; it.increment(ec), ++seen) {
    std::error_code size;
    if (it->is_regular_file(size) && !it->is_symlink(size)) {
      const std::uintmax_t n = it->file_size(size);
      if (!size) bytes += n;
    }
  }
  return bytes;
}

bool noted = false;

}  // namespace

std::string TempFolderPattern(const std::string& kind) {
  if (!noted) {
    // Set before the search, so the note is given once per process however many folders are made.
    noted = true;
    const std::string text = LeftoversText(FindLeftovers(TempBase()));
    if (!text.empty()) std::fputs(text.c_str(), stderr);
  }
  const pid_t self = getpid();
  return (TempBase() /
          (kind + std::to_string(self) + "-" + std::to_string(StartTime(self)) + ".XXXXXX"))
      .string();
}

std::vector<Leftover> FindLeftovers(const fs::path& folder) {
  std::vector<Leftover> found;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    for (const char* kind : kinds) {
      const std::string k = kind;
      pid_t pid = 0;
      std::uint64_t start = 0;
      if (name.compare(0, k.size(), k) != 0 || !ParseOwner(name.substr(k.size()), &pid, &start))
        continue;
      std::error_code type;
      // is_directory follows links, so a link to a folder has to be ruled out separately.
      if (!it->is_directory(type) || it->is_symlink(type) || !Gone(pid, start)) continue;
      found.push_back({it->path(), SizeOf(it->path())});
    }
  }
  std::sort(found.begin(), found.end(),
            [](const Leftover& a, const Leftover& b) { return a.path < b.path; });
  return found;
}

std::string LeftoversText(const std::vector<Leftover>& leftovers) {
  std::string text;
  for (const Leftover& left : leftovers)
    text += "nolpkit: note: " + left.path.string() + " (" +
            WithThousands(static_cast<std::int64_t>(left.bytes)) +
            " bytes), the private folder of a nolpkit run that ended without removing it "
            "(killed, most likely); nolpkit removes only what it made, so remove it yourself\n";
  return text;
}

bool TempFolder::Make(std::string* message) {
  std::string tried;
  if (MakeOfKind("nolpkit.", &tried)) return true;
  // Saved first, because TempFolderPattern makes system calls of its own that may change errno.
  const int error = errno;
  *message = ErrnoText(TempFolderPattern("nolpkit."), error) + " (making a private folder)";
  return false;
}

bool TempFolder::MakeOfKind(const std::string& kind, std::string* tried) {
  // path_ holds one folder at a time, so an earlier one goes before its name is overwritten.
  Remove();
  const std::string pattern = TempFolderPattern(kind);
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const bool made = mkdtemp(name.data()) != nullptr;
  const int error = errno;
  *tried = name.data();
  if (made) path_ = *tried;
  // Make reads errno after this returns, and the string copies above may have changed it.
  errno = error;
  return made;
}

bool TempFolder::Remove() {
  if (path_.empty()) return true;
  std::error_code ec;
  fs::remove_all(path_, ec);
  // path_ is kept on failure, so that a later call can try again.
  if (ec) return false;
  path_.clear();
  return true;
}

}  // namespace nolpkit
