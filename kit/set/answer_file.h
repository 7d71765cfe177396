// The strict reader of an answer file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace nolpkit {

// Reads an answer file of exactly expectedLines lines, each "YES" or "NO" ended by
// CR LF (by LF alone when lf). True with answers filled in (true for YES); otherwise
// false with message set to "NAME:LINE:COLUMN: what is wrong", as the validator says
// it, or "NAME: why".
bool ReadAnswerFile(const std::filesystem::path& path, std::uint32_t expectedLines,
                    std::vector<bool>* answers, std::string* message, bool lf = false);

// ReadAnswerFile over the file's bytes, read already (whole, or at least their first
// expectedLines * 5 + 1), path naming them in messages.
bool ReadAnswerBytes(std::string_view bytes, const std::filesystem::path& path,
                     std::uint32_t expectedLines, std::vector<bool>* answers, std::string* message,
                     bool lf = false);

}  // namespace nolpkit
