// The picture stats draws with --svg.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/safe_write.h"
#include "set/set_files.h"

namespace nolpkit {

// The SVG picture of the set: per test the cases as a bar split into YES and NO, and
// the range of n; the warnings written into it. The tests numbered in unread could not be
// read: their columns stay empty and are marked so.
std::string StatsSvg(const std::vector<TestStats>& tests, const TestStats& all,
                     const std::vector<std::string>& warnings, const std::vector<int>& unread = {});

// Writes (or replaces) file with StatsSvg's picture. False with message set when the
// file cannot be written, or may not be (safe_write.h: inputs are the files the picture
// is drawn from; start, what stood at file when the command began).
bool WriteStatsSvg(const std::filesystem::path& file, const std::vector<TestStats>& tests,
                   const TestStats& all, const std::vector<std::string>& warnings,
                   const std::vector<std::filesystem::path>& inputs, std::string* message,
                   const PlaceAtStart* start = nullptr);

}  // namespace nolpkit
