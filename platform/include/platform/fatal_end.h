// Last writes of a process that dies of a signal it could have caught: a
// crash (a processor fault outside every guard, an abort) or a request to
// end that the program leaves to the system (SIGTERM, SIGINT, SIGHUP,
// SIGQUIT). Each registered write runs once, in that signal's handler,
// before the process ends as the signal would have ended it: a device's
// outputs put off that nothing else will put off now. A write may only make
// calls that are safe in a signal handler (system calls). A handler the
// program installed itself for such a signal is left alone.
#pragma once

namespace platform {

using FatalEndWrite = void (*)(void* context);

// The write's slot, -1 when every slot is taken.
int AddFatalEndWrite(FatalEndWrite write, void* context);
void RemoveFatalEndWrite(int slot);
// Runs every registered write, once per process: the handlers' step.
void RunFatalEndWrites();

}  // namespace platform
