// reportError: the error record of the trace channel (trace_channel.h),
// declared apart because the library's lower layers report through it
// where they return a failure instead of throwing (a mapping that cannot be
// made, a failed creation in the driver library's build).
#pragma once

#include <bvc/error_code.h>

#include <string>

namespace BVC {

// Sends "ERROR <code> (<text>) - <source> (<line>)" with the code at the
// level of bits 16-29 of the code; source and line name the place that
// reports. Nothing while the channel is off.
void reportError(ErrorCode code, const char* text, const char* source = nullptr, int line = 0);

// The last report of this process, kept whether or not the channel is on,
// so that a caller (and a test) can see what a failure reported.
struct ErrorReport {
  ErrorCode code = 0;
  std::string text;
};
ErrorReport lastErrorReport();

}  // namespace BVC
