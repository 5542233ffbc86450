// Descriptors of what a process holds for itself alone (a machine's claim,
// a parallel port it claimed), which a child of fork must not hold with it:
// the child's copy of such a descriptor keeps the lock or the port taken
// after the process ended, until the child ends too.
#pragma once

namespace platform::process {

// From now on every child the process forks starts with fd closed.
void CloseInForkChildren(int fd);
// Before the process closes fd itself: its number may be reused.
void ForgetInForkChildren(int fd);

}  // namespace platform::process
