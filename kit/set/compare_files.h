// Two files compared byte for byte, with the first differing position.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace nolpkit {

// Where two files part. Lines and columns count from 1, columns in bytes; a line ends
// after its line feed, so a carriage return is the last column of its line.
struct Difference {
  bool same = true;          // the files hold the same bytes
  std::uint64_t offset = 0;  // the first byte where they differ, or the shorter's length
  std::uint64_t line = 1;    // the line of that byte
  std::uint64_t column = 1;  // its column
  int first = -1;            // the byte of the first file there, -1 where it has ended
  int second = -1;           // the byte of the second file there, -1 where it has ended
};

// Compares two files byte for byte, reading both in chunks, so that a file of any size
// costs a fixed amount of memory. False with message "PATH: why" when one cannot be read.
bool CompareFiles(const std::filesystem::path& first, const std::filesystem::path& second,
                  Difference* difference, std::string* message);

}  // namespace nolpkit
