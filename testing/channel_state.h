// The run-time's channel state for tests that drive the channels themselves.
#pragma once

#include "runtime/channel.h"

namespace testsupport {

// The channels' program-wide state as a launch leaves it, with the real system calls.
inline void ResetChannelState() {
  sysCalls = sysDefaultCalls;
  IoError = 0;
  osError = 0;
  stdInHandle = 0;
  stdOutHandle = 1;
  stdErrHandle = 2;
}

}  // namespace testsupport
