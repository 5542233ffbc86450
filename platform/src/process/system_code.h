// The executable code of the system's libraries, whose locks the rest of the
// process shares: the C library (the memory allocator), the loader, the C++
// and unwinder runtimes, a sanitizer's runtime (its allocator), and the
// kernel's page of time calls they call into. No thread is stopped for good
// inside it (system_thread.h, SystemThread::Terminate).
#pragma once

#include <cstdint>

namespace platform::process {

// Finds the ranges: once, before the first termination signal (a handler
// may read them at any time after).
void FindSystemCode();
// Whether address lies in the code found; safe in a signal handler.
bool InSystemCode(uintptr_t address);

}  // namespace platform::process
