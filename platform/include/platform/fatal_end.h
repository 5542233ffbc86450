// Last writes of a process that dies of a signal it could have caught: a
// crash (a processor fault outside every guard, an abort, a stack that ran
// over on the thread that registered a write or on a thread the platform
// started) or any other signal whose default the program leaves to end it
// (SIGTERM, SIGINT, SIGHUP, SIGQUIT, a broken pipe, an alarm, a CPU or file
// limit, a real-time signal, ...). The port-write gate shuts first
// (port_write_gate.h): no routine's write reaches a port after them. Then
// each registered write runs once, in that signal's handler, before the
// process ends as the signal would have ended it: a device's outputs put
// off that nothing else will put off now. A write may only make calls that
// are safe in a signal handler (system calls). A handler the program
// installed itself for such a signal is left alone. A child of fork makes
// none of its parent's writes; a child that shares its parent's memory (of
// vfork before its exec, of clone with CLONE_VM) leaves the parent's gate
// and writes as they are. A thread that dies while another one makes
// them ends the process only once they are made (within half a second).
// An end that runs no code (SIGKILL, _exit, a power loss) makes none.
#pragma once

namespace platform {

using FatalEndWrite = void (*)(void* context);

// The write's slot, -1 when every slot is taken.
int AddFatalEndWrite(FatalEndWrite write, void* context);
void RemoveFatalEndWrite(int slot);
// Runs every registered write, once per process: the handlers' step.
void RunFatalEndWrites();

}  // namespace platform
