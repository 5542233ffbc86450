// The macro that program state psMacro runs: set by the requester before the
// push, shared by the job runner and the macro executor.
#pragma once

#include <cstdint>

extern int32_t gMacroNumber;
