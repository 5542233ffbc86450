// The error report of the trace channel: what the library reports where it
// returns a failure instead of throwing (a mapping that cannot be made, a
// failed creation in the driver library's build). Until the trace channel
// sends reports to the viewer, the last report is kept for whoever asks.
#pragma once

#include <bvc/error_code.h>

#include <string>

namespace BVC {

// source and line name the place in the library's source that reports.
void reportError(ErrorCode code, const char* text, const char* source, int line);

struct ErrorReport {
  ErrorCode code = 0;
  std::string text;
  std::string source;
  int line = 0;
};
// The calling process's last report; code 0 when there was none.
ErrorReport lastErrorReport();

}  // namespace BVC
