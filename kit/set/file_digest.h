// The digest of a file, read in chunks: report's SHA-256 of every file and MD5 of the
// first input, as the generator's figures give it.
#pragma once

#include <filesystem>
#include <string>

namespace nolpkit {

enum class DigestKind { Md5, Sha256 };

// The digest of the file at path in lowercase hexadecimal. False with message
// "PATH: why" when it cannot be read.
bool FileDigest(const std::filesystem::path& path, DigestKind kind, std::string* hex,
                std::string* message);

}  // namespace nolpkit
