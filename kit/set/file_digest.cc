/*
 * Hashes a file through OpenSSL's EVP interface and hands the digest back as text. The context is
 * set up before the file is opened, the bytes then pass through it chunk by chunk, and the digest
 * is closed only once a read has reached the end. The caller's hex is left as it was on every
 * failure, and message then says why.
 */
#include "set/file_digest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "base/messages.h"
#include "base/read_open.h"
#include "base/retry.h"

namespace nolpkit {

bool FileDigest(const std::filesystem::path& path, DigestKind kind, std::string* hex,
                std::string* message) {
  struct Free {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
  };
  std::unique_ptr<EVP_MD_CTX, Free> context(EVP_MD_CTX_new());
  const EVP_MD* md = kind == DigestKind::Md5 ? EVP_md5() : EVP_sha256();
  if (!context || EVP_DigestInit_ex(context.get(), md, nullptr) != 1) {
    *message = path.string() + ": no digest could be made";
    return false;
  }
  // Not blocked by a pipe, and only a regular file is read.
  int fd = OpenRegularForReading(path, message);
  if (fd < 0) return false;
  char chunk[1 << 16];
  bool ok = true;
  for (;;) {
    const ssize_t got = Retried([&] { return read(fd, chunk, sizeof chunk); });
    if (got < 0) {
      *message = ErrnoText(path, errno);
      // Leaves the loop, not the function, so that the descriptor is still closed below.
      ok = false;
      break;
    }
    if (got == 0) break;
    if (EVP_DigestUpdate(context.get(), chunk, static_cast<std::size_t>(got)) != 1) {
      *message = path.string() + ": no digest could be made";
      ok = false;
      break;
    }
  }
  close(fd);
  if (!ok) return false;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned size = 0;
  if (EVP_DigestFinal_ex(context.get(), digest, &size) != 1) {
    *message = path.string() + ": no digest could be made";
    return false;
  }
  hex->clear();
  for (unsigned i = 0; i < size; ++i) {
    // Two digits and the terminating zero: byte 10 gives "0a", so SHA-256's 32 bytes make 64
    // characters.
    char two[3];
    std::snprintf(two, sizeof two, "%02x", digest[i]);
    *hex += two;
  }
  return true;
}

}  // namespace nolpkit
