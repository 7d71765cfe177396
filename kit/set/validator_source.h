// The validator's own source (validator.cc), built into the program by embed.cmake so
// that export can put it into a package.
#pragma once

#include <cstddef>

namespace nolpkit {

extern const unsigned char validatorSource[];
extern const std::size_t validatorSourceSize;

}  // namespace nolpkit
