// The report page's skeleton, style sheet and script (page.html, page.css, page.js),
// built into the program by embed.cmake so that a page needs no file beside it.
#pragma once

#include <cstddef>
#include <string_view>

namespace nolpkit {

extern const unsigned char pageSkeleton[];
extern const std::size_t pageSkeletonSize;
extern const unsigned char pageStyle[];
extern const std::size_t pageStyleSize;
extern const unsigned char pageScript[];
extern const std::size_t pageScriptSize;

inline std::string_view PageFile(const unsigned char* bytes, std::size_t size) {
  return {reinterpret_cast<const char*>(bytes), size};
}

}  // namespace nolpkit
