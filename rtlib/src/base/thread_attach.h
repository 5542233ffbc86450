// The class library's thread registry as the library entry keeps it: every
// thread that calls the library is registered on its first call and
// unregistered when it ends, the work of a DLL's thread attach and detach;
// and the process the library attached to.
#pragma once

namespace vemrel {

// The process the library is loaded in, as its process attach finds it. A
// child of fork is another process, which the library never attached to:
// its copy of the driver object, claim, blocks and ports is its parent's,
// which may be running the machine, so it calls nothing of it (the export
// frame refuses its calls) and closes nothing at its end.
void markProcessAttached();
// True but in a child of fork of the attached process (and always where no
// process attach ran: the in-process tests).
bool inAttachedProcess();

// Registers the calling thread once; its end unregisters it.
void attachCallingThread();
// The thread that loaded the library, which the process attach registered.
void markCallingThreadAttached();

}  // namespace vemrel
