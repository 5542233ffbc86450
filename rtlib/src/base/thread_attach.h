// The class library's thread registry as the library entry keeps it: every
// thread that calls the library is registered on its first call and
// unregistered when it ends, the work of a DLL's thread attach and detach.
#pragma once

namespace vemrel {

// Registers the calling thread once; its end unregisters it.
void attachCallingThread();
// The thread that loaded the library, which the process attach registered.
void markCallingThreadAttached();

}  // namespace vemrel
