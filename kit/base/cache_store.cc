// The cache's folder: entries named by the digest of their key, each a header (a fixed
// line, the lengths of key and body, the body's SHA-256), the key and the body.
#include "base/cache_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "base/retry.h"

namespace nolpkit {

namespace {

constexpr char Magic[] = "nolpkit cache entry 1\n";
// Leaves out the literal's closing NUL, so the fixed line takes 22 bytes and the whole header 22 +
// 8 + 8 + 32 = 70.
constexpr std::size_t MagicSize = sizeof Magic - 1;
constexpr std::size_t DigestSize = 32;
constexpr std::size_t HeaderSize = MagicSize + 8 + 8 + DigestSize;
constexpr char Hex[] = "0123456789abcdef";
constexpr std::size_t LargestKey = 1 << 16;
constexpr const char* EntryPrefix = "e-";
constexpr const char* PartialPrefix = ".partial-";
// An entry's time of use is renewed at most this often, so that a warm run writes little.
constexpr time_t UseGranularity = 600;

bool RawSha256(std::string_view bytes, unsigned char out[DigestSize]) {
  unsigned size = 0;
  return EVP_Digest(bytes.data(), bytes.size(), out, &size, EVP_sha256(), nullptr) == 1 &&
         size == DigestSize;
}

// Lowest byte first, whatever the processor's own order: 258 is written as 02 01 and six zero
// bytes. GetNumber reads the same order back.
void PutNumber(std::string* out, std::uint64_t n) {
  for (int i = 0; i < 8; ++i) out->push_back(static_cast<char>((n >> (8 * i)) & 0xff));
}

std::uint64_t GetNumber(const char* at) {
  std::uint64_t n = 0;
  // Starts from the highest byte, at[7], so that each shift makes room for the next lower one. The
  // cast keeps a byte of 0x80 or more from being sign-extended over the bytes already gathered.
  for (int i = 7; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(at[i]);
  return n;
}

std::string EntryName(std::string_view key) {
  return EntryPrefix + CacheDigest(key);
}

bool ReadAt(int fd, char* to, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t got = Retried([&] { return pread(fd, to + done, size - done, done); });
    // Zero means that the file ends before size bytes, as when it shrank after its size was taken;
    // that fails like an error, so a true result means the buffer is full.
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

// One write may take only part of the bytes, so what it took is cut off the front and the rest is
// offered again.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t put = Retried([&] { return write(fd, bytes.data(), bytes.size()); });
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

// Makes folder and its missing parents, each new one 0700.
bool MakeFolders(const std::filesystem::path& folder, std::string* why) {
  std::filesystem::path at;
  for (const std::filesystem::path& part : folder) {
    at /= part;
    // EEXIST is passed over for whatever has the name, even a plain file; the next mkdir below it,
    // or Open's O_DIRECTORY, then fails.
    if (mkdir(at.c_str(), 0700) != 0 && errno != EEXIST) {
      *why = at.string() + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

}  // namespace

std::filesystem::path CacheFolder() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::filesystem::path(xdg) / "nolpkit";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::filesystem::path(home) / ".cache/nolpkit";
  return {};
}

std::uint64_t CacheBound() {
  const char* mib = std::getenv("NOLPKIT_CACHE_MIB");
  if (mib == nullptr || *mib == '\0') return CacheDefaultBytes;
  char* end = nullptr;
  errno = 0;
  unsigned long long n = std::strtoull(mib, &end, 10);
  // strtoull accepts a minus sign and wraps the value, hence the look at the first character. With
  // n at most 2^40 the shift below gives at most 2^60, which fits; "512" gives 536870912 bytes.
  if (errno != 0 || *end != '\0' || mib[0] == '-' || n > (1ull << 40)) return CacheDefaultBytes;
  return n << 20;
}

std::string CacheDigest(std::string_view bytes) {
  unsigned char digest[DigestSize];
  if (!RawSha256(bytes, digest)) return {};
  std::string text;
  for (unsigned char b : digest) {
    text.push_back(Hex[b >> 4]);
    text.push_back(Hex[b & 15]);
  }
  return text;
}

CacheStore::~CacheStore() {
  if (folder_ >= 0) close(folder_);
}

bool CacheStore::Open(const std::filesystem::path& folder, std::uint64_t bound, std::string* why) {
  if (folder.empty() || !folder.is_absolute()) {
    *why = "neither XDG_CACHE_HOME nor HOME names an absolute folder";
    return false;
  }
  if (!MakeFolders(folder, why)) return false;
  // The checks below are made on this descriptor, and Get, Put and Trim name their files relative
  // to it, so renaming or replacing the path later cannot lead them to another folder.
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    *why = folder.string() + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  // 022 are the write bits of group and others: a folder of mode 0755 passes, one of 0775 is
  // refused.
  if (fstat(fd, &st) != 0 || st.st_uid != geteuid() || (st.st_mode & 022) != 0) {
    close(fd);
    *why = folder.string() + ": not this user's own folder, or writable by others";
    return false;
  }
  folder_ = fd;
  bound_ = bound;
  return true;
}

bool CacheStore::Get(std::string_view key, std::size_t maxBody, std::string* body) const {
  if (folder_ < 0 || key.size() > LargestKey) return false;
  const std::string name = EntryName(key);
  // O_NONBLOCK keeps the open from waiting for a writer where the name is a FIFO; S_ISREG then
  // turns it down.
  int fd = openat(folder_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // The order matters: only once the size is known to cover header and key can the subtraction not
  // wrap around. The body's size is bounded here, before any memory is taken for it.
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            static_cast<std::uint64_t>(st.st_size) >= HeaderSize + key.size() &&
            static_cast<std::uint64_t>(st.st_size) - HeaderSize - key.size() <= maxBody;
  std::string bytes;
  if (ok) {
    bytes.resize(static_cast<std::size_t>(st.st_size));
    ok = ReadAt(fd, bytes.data(), bytes.size());
  }
  unsigned char digest[DigestSize];
  // Each test relies on those before it, and the digest, the dearest, comes last. The two lengths
  // must account for the file's exact size, so an entry cut short or added to is a miss.
  ok = ok && std::memcmp(bytes.data(), Magic, MagicSize) == 0 &&
       GetNumber(bytes.data() + MagicSize) == key.size() &&
       GetNumber(bytes.data() + MagicSize + 8) == bytes.size() - HeaderSize - key.size() &&
       std::string_view(bytes).substr(HeaderSize, key.size()) == key &&
       RawSha256(std::string_view(bytes).substr(HeaderSize + key.size()), digest) &&
       std::memcmp(digest, bytes.data() + MagicSize + 16, DigestSize) == 0;
  // The modification time serves as the time of use, by which Trim sorts. The access time is left
  // alone, and a failure to renew is ignored, since the body is already in hand.
  if (ok && st.st_mtime + UseGranularity < std::time(nullptr)) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    futimens(fd, times);
  }
  close(fd);
  if (!ok) return false;
  // Copies from the end of the key to the end of the file. On a miss the caller's body is left
  // untouched.
  body->assign(bytes, HeaderSize + key.size());
  return true;
}

bool CacheStore::Put(std::string_view key, std::string_view body) const {
  if (folder_ < 0 || key.size() > LargestKey) return false;
  unsigned char digest[DigestSize];
  if (!RawSha256(body, digest)) return false;
  std::string head(Magic, MagicSize);
  PutNumber(&head, key.size());
  PutNumber(&head, body.size());
  head.append(reinterpret_cast<const char*>(digest), DigestSize);
  head.append(key);
  unsigned char random[8];
  if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return false;
  std::string partial = PartialPrefix;
  for (unsigned char b : random) {
    partial.push_back(Hex[b >> 4]);
    partial.push_back(Hex[b & 15]);
  }
  int fd = Retried([&] {
    // O_EXCL with a random name gives each writer a file of its own, so two storing the same key
    // at once never mix their bytes.
    return openat(folder_, partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  0600);
  });
  if (fd < 0) return false;
  bool ok = WriteAll(fd, head) && WriteAll(fd, body);
  // close stands first so that it runs even after a failed write; its own failure also keeps the
  // entry from being renamed into place.
  ok = close(fd) == 0 && ok;
  // The rename replaces an older entry of the key in one step, and a reader that has the old one
  // open goes on reading the old bytes.
  ok = ok && renameat(folder_, partial.c_str(), folder_, EntryName(key).c_str()) == 0;
  if (!ok) unlinkat(folder_, partial.c_str(), 0);
  return ok;
}

void CacheStore::Trim() const {
  if (folder_ < 0) return;
  // A second descriptor, because closedir closes the one given to fdopendir, while folder_ must
  // stay open for later calls.
  int fd = openat(folder_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* listing = fdopendir(fd);
  if (listing == nullptr) {
    close(fd);
    return;
  }
  struct Entry {
    std::string name;
    struct timespec used;
    std::uint64_t bytes;
  };
  std::vector<Entry> entries;
  std::uint64_t total = 0;
  const time_t now = std::time(nullptr);
  while (const dirent* d = readdir(listing)) {
    const std::string name = d->d_name;
    const bool entry = name.rfind(EntryPrefix, 0) == 0;
    const bool partial = name.rfind(PartialPrefix, 0) == 0;
    struct stat st {};
    // A link is looked at itself, not its target, so it fails S_ISREG and is neither counted nor
    // removed.
    if ((!entry && !partial) || fstatat(folder_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode))
      continue;
    if (partial) {
      // A younger partial file may still be being written by another process, so it stays; its
      // bytes are not counted in the total.
      if (st.st_mtime + 3600 < now) unlinkat(folder_, name.c_str(), 0);
      continue;
    }
    entries.push_back({name, st.st_mtim, static_cast<std::uint64_t>(st.st_size)});
    total += static_cast<std::uint64_t>(st.st_size);
  }
  closedir(listing);
  if (total <= bound_) return;
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.used.tv_sec != b.used.tv_sec ? a.used.tv_sec < b.used.tv_sec
                                          : a.used.tv_nsec < b.used.tv_nsec;
  });
  for (const Entry& e : entries) {
    if (total <= bound_) break;
    // Only a removal that succeeded lowers the total. With a bound of 100 and entries of 60, 50
    // and 30 bytes, oldest first, the total of 140 falls to 80 after the first and the loop stops.
    if (unlinkat(folder_, e.name.c_str(), 0) == 0) total -= e.bytes;
  }
}

}  // namespace nolpkit
