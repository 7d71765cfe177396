// Writes a package laid out by LayOutPackage (kit/package/package_layout.h) into a folder, with
// a SHA256SUMS over its files as export writes one: what the tests hand to the judging
// systems' own verifier. The folder must not exist yet; nothing already there is
// replaced.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "package/package_layout.h"

namespace kittest {

// SHA256SUMS of files, in the form sha256sum -c reads, sorted by path.
inline std::string PackageSums(const std::vector<nolpkit::PackageFile>& files) {
  std::string sums;
  for (const nolpkit::PackageFile& f : files)
    sums += nolpkit::Sha256Hex(f.bytes) + "  " + f.path + "\n";
  return sums;
}

// Makes folder and writes every file into it with its mode, then SHA256SUMS. False with
// message set on the first failure.
inline bool WritePackage(const std::filesystem::path& folder,
                         const std::vector<nolpkit::PackageFile>& files, std::string* message) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::create_directory(folder, ec)) {
    *message = folder.string() + ": " + (ec ? ec.message() : "exists");
    return false;
  }
  std::vector<nolpkit::PackageFile> all = files;
  all.push_back({"SHA256SUMS", PackageSums(files), 0644});
  for (const nolpkit::PackageFile& f : all) {
    const fs::path path = folder / f.path;
    fs::create_directories(path.parent_path(), ec);
    int fd = ec ? -1 : open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, f.mode);
    bool whole = fd >= 0 &&
                 write(fd, f.bytes.data(), f.bytes.size()) == static_cast<ssize_t>(f.bytes.size());
    if (fd < 0 || !whole || close(fd) != 0 || chmod(path.c_str(), f.mode) != 0) {
      *message = path.string() + ": " + (ec ? ec.message() : std::strerror(errno));
      return false;
    }
  }
  return true;
}

}  // namespace kittest
