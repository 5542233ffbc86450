// Results shown to a user: the message box of the kernel start, stop and
// reset functions when the system's rundll32 host runs them, and of a
// failed library entry.
#pragma once

#include "base/error_codes.h"

namespace vemrel {

// Returns code. With show, shows a box captioned "Brenvo Software" with the
// formatted text (at most 255 characters) followed by "(ERROR=0x<code>)."
// for a failure or "." for success.
ErrorCode showResult(ErrorCode code, bool show, const char* format, ...);

// True when the running program's file is "rundll32.exe", in any case.
bool isRundllHost();

}  // namespace vemrel
