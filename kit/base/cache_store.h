// The kit's cache: a folder of entries, each the bytes of something the kit computed
// once (a compiled solution, the result of a run), found again by the key that names
// everything the bytes depend on. It is the kit's own state, yet a folder anyone with
// the user's rights may have changed: an entry is taken only whole and only its own
// (its header, the key it holds byte for byte and the digest of its body checked, its
// size bounded before it is read), anything else is a miss and written over. Entries are
// written to a temporary file of the folder and renamed into place, so that kits running
// at once see an entry whole or not at all; nothing is opened through a link, every
// file is made 0600 and every folder 0700. The folder is bounded in size: the entries
// used longest ago go first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace nolpkit {

// The size a cache keeps to when NOLPKIT_CACHE_MIB does not say another.
inline constexpr std::uint64_t CacheDefaultBytes = 1ull << 30;

// Where the cache lies: $XDG_CACHE_HOME/nolpkit where XDG_CACHE_HOME is an absolute
// path, else $HOME/.cache/nolpkit; empty when neither is known.
std::filesystem::path CacheFolder();

// The bound of the cache's size: $NOLPKIT_CACHE_MIB MiB where it is a whole number,
// else CacheDefaultBytes.
std::uint64_t CacheBound();

// The SHA-256 of bytes, in lower-case hexadecimal (64 characters); empty if OpenSSL
// fails.
std::string CacheDigest(std::string_view bytes);

class CacheStore {
 public:
  CacheStore() = default;
  ~CacheStore();
  CacheStore(const CacheStore&) = delete;
  CacheStore& operator=(const CacheStore&) = delete;

  // Opens folder, made (0700, its missing parents too) where nothing is. Taken only
  // when it is a folder reached without a link at its end, owned by this user and
  // writable by no other. False with why set when it cannot: the store stays closed,
  // every Get misses and every Put does nothing.
  bool Open(const std::filesystem::path& folder, std::uint64_t bound, std::string* why);
  bool IsOpen() const { return folder_ >= 0; }

  // The body stored for key, at most maxBody bytes of it. False when there is no entry,
  // or the one there is damaged, foreign or larger: never trusted, and the next Put of
  // the key replaces it. A hit marks the entry used.
  bool Get(std::string_view key, std::size_t maxBody, std::string* body) const;

  // Stores body for key, in place of any entry of the key. False when it could not:
  // the cache is only an aid, so the caller goes on without it.
  bool Put(std::string_view key, std::string_view body) const;

  // Drops the entries used longest ago while all of them hold more than the bound, and
  // the temporary files a killed kit left more than an hour ago. Only names of the
  // store's own forms are ever removed.
  void Trim() const;

 private:
  int folder_ = -1;
  std::uint64_t bound_ = 0;
};

}  // namespace nolpkit
