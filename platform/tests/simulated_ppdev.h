// A parallel port simulated at the system-call boundary, for the real ppdev
// path of platform/parallel_port.h (its open, claim, register accesses and
// fatal end's write): an ordinary file stands for the device node, and the
// program that links simulated_ppdev.cpp has an ioctl of its own, which
// answers the ppdev requests on that file from its first bytes (the
// registers) and hands every other request to the system. The file outlives
// the process, so a test reads what a process that died left on the port.
// Safe in a signal handler, as the fatal end's write needs.
#pragma once

#include <cstdint>
#include <string>

namespace platform::test {

struct PpdevRegisters {
  uint8_t data = 0;
  uint8_t status = 0;
  uint8_t control = 0;
  bool claimed = false;
};

// Makes the device file at path (data 0, status 0x7F, control 0, not
// claimed) and answers its requests in this process from now on.
void CreateSimulatedPpdev(const std::string& path);
// Answers the requests on a device file another process made.
void UseSimulatedPpdev(const std::string& path);
PpdevRegisters ReadSimulatedPpdev(const std::string& path);
// Puts a byte into a register, as the port's other side would.
void SetSimulatedPpdevStatus(const std::string& path, uint8_t status);

// Called by this program's ioctl before it answers a request on the
// simulated port, on the calling thread (also inside a signal's handler):
// what it does (waits, sends a signal) happens as inside the device's system
// call, where a thread may be held for any time. Null: none.
using PpdevRequestHook = void (*)(int fd, unsigned long request, const void* argument);
void SetSimulatedPpdevHook(PpdevRequestHook hook);

}  // namespace platform::test
