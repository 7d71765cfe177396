// The kit's version, as --version and the packages it writes give it. The build reads
// it from this line for the project's version and the Debian package's.
#pragma once

#define NOLPKIT_VERSION "1.0.0"
