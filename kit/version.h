// The kit's version, as --version and the packages it writes give it.
#pragma once

#ifndef NOLPKIT_VERSION
#define NOLPKIT_VERSION "1.0.0"
#endif
