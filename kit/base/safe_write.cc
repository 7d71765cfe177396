#include "base/safe_write.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>
#include <vector>

#include "base/descriptor.h"
#include "base/messages.h"
#include "base/retry.h"

namespace nolpkit {

namespace fs = std::filesystem;

namespace {

// Writes all of bytes to fd; false with errno set when it cannot.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = Retried([&] { return write(fd, bytes.data(), bytes.size()); });
    if (put < 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

// Closes fd after the writes to it; true when they went well (written) and the close
// did too, else false with error set to the errno of the first that failed.
bool Closed(Fd* fd, bool written, int* error) {
  *error = errno;
  const int closed = close(fd->fd);
  fd->fd = -1;
  if (written && closed != 0) {
    *error = errno;
    return false;
  }
  return written;
}

// The name a file or folder is made under beside place before it takes place's name:
// ".NAME.partial-XXXXXX", the Xs for mkostemp or mkdtemp to fill in.
std::vector<char> PartialPattern(const fs::path& parent, const fs::path& place) {
  const std::string pattern =
      (parent / ("." + place.filename().string() + ".partial-XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  return name;
}

// The name of an existing thing that is not a regular file.
const char* Kind(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link (name the file itself)";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// The same name once both are made absolute and cleaned of . and ..; a link in a
// folder above is resolved where it exists.
bool SameName(const fs::path& a, const fs::path& b) {
  std::error_code ec1, ec2;
  fs::path x = fs::weakly_canonical(fs::absolute(a, ec1), ec1);
  fs::path y = fs::weakly_canonical(fs::absolute(b, ec2), ec2);
  return !ec1 && !ec2 && x == y;
}

}  // namespace

bool WriteNewFile(const fs::path& path, std::string_view bytes, std::string* message) {
  Fd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (fd.fd < 0) {
    *message = ErrnoText(path, errno);
    return false;
  }
  int error = 0;
  bool ok = Closed(&fd, WriteAll(fd.fd, bytes), &error);
  if (!ok) {
    *message = ErrnoText(path, error);
    unlink(path.c_str());  // made by this call: nothing cut short stays
  }
  return ok;
}

bool MayReplace(const fs::path& path, const std::vector<fs::path>& inputs, std::string* message) {
  struct stat place;
  bool exists = lstat(path.c_str(), &place) == 0;
  if (!exists && errno != ENOENT) {
    *message = ErrnoText(path, errno);
    return false;
  }
  if (exists && !S_ISREG(place.st_mode)) {
    *message = path.string() + ": " + Kind(place.st_mode) + ", which nolpkit does not replace";
    return false;
  }
  for (const fs::path& input : inputs) {
    struct stat read;
    bool same =
        SameName(path, input) || (exists && stat(input.c_str(), &read) == 0 &&
                                  read.st_dev == place.st_dev && read.st_ino == place.st_ino);
    if (same) {
      *message = path.string() + ": a file this command reads, which nolpkit does not replace";
      return false;
    }
  }
  return true;
}

bool IsFreePlace(const fs::path& path, std::string* message) {
  struct stat place;
  if (lstat(path.c_str(), &place) == 0) {
    *message = path.string() + ": exists";
    return false;
  }
  if (errno == ENOENT) return true;
  *message = ErrnoText(path, errno);
  return false;
}

PlaceAtStart LookAtPlace(const fs::path& path) {
  PlaceAtStart place;
  struct stat info;
  if (lstat(path.c_str(), &info) == 0) place = {true, info.st_dev, info.st_ino};
  return place;
}

bool ReplaceFile(const fs::path& path, std::string_view bytes, const std::vector<fs::path>& inputs,
                 std::string* message, const PlaceAtStart* start) {
  if (!MayReplace(path, inputs, message)) return false;
  const PlaceAtStart before = start != nullptr ? *start : LookAtPlace(path);
  const bool existed = before.taken;
  fs::path parent = path.parent_path();
  if (parent.empty()) parent = ".";
  std::vector<char> name = PartialPattern(parent, path);
  // mkstemp makes the name with O_EXCL, for its owner alone; the file is an ordinary one.
  Fd fd(mkostemp(name.data(), O_CLOEXEC));
  if (fd.fd < 0) {
    *message = ErrnoText(path, errno);
    return false;
  }
  const fs::path temporary = name.data();
  mode_t mask = umask(0);
  umask(mask);
  int error = 0;
  bool ok = Closed(&fd, fchmod(fd.fd, 0644 & ~mask) == 0 && WriteAll(fd.fd, bytes), &error);
  // Checked again just before the rename: what stands there may have changed meanwhile.
  if (ok && !MayReplace(path, inputs, message)) {
    unlink(temporary.c_str());
    return false;
  }
  if (ok) {
    struct stat now;
    const bool there = lstat(path.c_str(), &now) == 0;
    if (there != existed ||
        (there && (now.st_dev != before.device || now.st_ino != before.inode))) {
      *message = path.string() +
                 ": written by another run meanwhile, which nolpkit does not "
                 "replace";
      unlink(temporary.c_str());
      return false;
    }
  }
  if (ok && !existed) {
    // A rename that replaces nothing; a link where the file system knows no such rename.
    Claim claim = Claim::Made;
    if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
      const int failed = errno;
      if (failed == EINVAL || failed == ENOSYS) {
        claim = ClaimPlace(temporary, path, message);
      } else {
        claim = failed == EEXIST ? Claim::Taken : Claim::Failed;
        *message = ErrnoText(path, failed);
      }
    }
    unlink(temporary.c_str());
    if (claim == Claim::Taken)
      *message = path.string() +
                 ": written by another run meanwhile, which nolpkit does not "
                 "replace";
    return claim == Claim::Made;
  }
  if (ok && rename(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    *message = ErrnoText(path, error);
    unlink(temporary.c_str());
  }
  return ok;
}

std::vector<std::string> LeftoversBeside(const fs::path& place, bool zip) {
  const std::string name = place.filename().string();
  const std::string staging = "." + name + ".partial-";
  const std::string archive = name + ".";
  auto made = [](const std::string& entry, const std::string& start) {
    if (entry.size() != start.size() + 6 || entry.compare(0, start.size(), start) != 0)
      return false;
    for (std::size_t i = start.size(); i < entry.size(); ++i) {
      const char c = entry[i];
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
        return false;
    }
    return true;
  };
  std::vector<std::string> found;
  fs::path parent = place.parent_path();
  if (parent.empty()) parent = ".";
  std::error_code ec;
  for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (made(entry, staging) || (zip && made(entry, archive))) found.push_back(entry);
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::string LeftoversNote(const std::string& command, const fs::path& place) {
  std::string names;
  for (const std::string& name : LeftoversBeside(place, false))
    names += (names.empty() ? "" : ", ") + name;
  if (names.empty()) return names;
  return "nolpkit " + command + ": note: beside " + place.string() + ": " + names +
         ", left by a run that was killed or is still running; nolpkit removes only what it "
         "made in this run";
}

bool MakeStagingFolder(const fs::path& out, fs::path* staging, std::string* message) {
  fs::path parent = out.parent_path();
  if (parent.empty()) parent = ".";
  std::vector<char> name = PartialPattern(parent, out);
  if (mkdtemp(name.data()) == nullptr) {
    *message = ErrnoText(parent, errno) + " (making the package's folder)";
    return false;
  }
  *staging = name.data();
  // mkdtemp makes it for its owner alone; the folder is an ordinary one.
  mode_t mask = umask(0);
  umask(mask);
  chmod(name.data(), 0777 & ~mask);
  return true;
}

Claim PlaceFolder(const fs::path& staging, const fs::path& out, std::string* message) {
  // Where nothing stands, a rename that refuses to replace anything; where an empty
  // folder stands, rename replaces it only while it is empty, and fails on anything
  // else (a folder filled meanwhile, a file).
  int placed = renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, out.c_str(), RENAME_NOREPLACE);
  if (placed != 0 && (errno == EINVAL || errno == ENOSYS)) {
    // A file system without the flag: only an empty folder is ever replaced, and a
    // file made meanwhile is refused below as it is.
    struct stat info;
    if (lstat(out.c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
      errno = EEXIST;
    else
      placed = rename(staging.c_str(), out.c_str());
  } else if (placed != 0 && errno == EEXIST) {
    struct stat info;
    if (lstat(out.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
      placed = rename(staging.c_str(), out.c_str());
    else
      errno = EEXIST;
  }
  if (placed == 0) return Claim::Made;
  const int error = errno;
  if (error == EEXIST || error == ENOTEMPTY || error == ENOTDIR || error == EISDIR) {
    *message = out.string() + ": exists and is not an empty folder";
    return Claim::Taken;
  }
  *message = ErrnoText(out, error);
  return Claim::Failed;
}

Claim ClaimPlace(const fs::path& made, const fs::path& place, std::string* message) {
  if (link(made.c_str(), place.c_str()) == 0) return Claim::Made;
  const int error = errno;
  *message = error == EEXIST ? place.string() + ": exists" : ErrnoText(place, error);
  return error == EEXIST ? Claim::Taken : Claim::Failed;
}

bool UnclaimPlace(const fs::path& made, const fs::path& place) {
  struct stat ours, there;
  if (lstat(made.c_str(), &ours) != 0 || lstat(place.c_str(), &there) != 0) return true;
  if (ours.st_dev != there.st_dev || ours.st_ino != there.st_ino) return true;
  return unlink(place.c_str()) == 0;
}

}  // namespace nolpkit
