// The gate every access of a machine's ports passes (the driver library's
// I/O ports: its simulated machine, a real parallel port): one flag that
// decides whether a write may still reach a port, and a count of the
// accesses under way. It shuts against every writer as the process dies of a
// signal, before the fatal end's off bytes go out (fatal_end.h), and against
// a session's routines as the session ends, before the close writes its off
// bytes: so no routine's write reaches a port after them, not even one of a
// routine that runs on, abandoned, past the close. A thread bound to no
// session (the program's own) writes while the gate is not shut for good.
#pragma once

#include <cstdint>

#include "platform/system_thread.h"

namespace platform {

// One access under way, counted while this lives: a shut and a session's
// end wait for it. A write's pass is open when the gate lets the calling
// thread's writes through; a read's always is. The holder is not parkable
// (system_thread.h): a termination never leaves an access counted.
class PortAccessPass {
 public:
  enum class Kind { kRead, kWrite };
  explicit PortAccessPass(Kind kind);
  ~PortAccessPass();
  PortAccessPass(const PortAccessPass&) = delete;
  PortAccessPass& operator=(const PortAccessPass&) = delete;
  explicit operator bool() const { return open_; }

 private:
  ThreadParkZone zone_;
  bool open_ = false;
};

// A session of the ports' writers, from a device's first open to its last
// close; one at a time. Its number, for its end; 0 while another is open or
// the gate is shut for good (nothing opens then).
uint32_t OpenPortSession();
// Ends that session, if it is the one open: from here on no thread bound to
// it writes. True once no access that began before is under way (the
// caller's own aside), false when one still was after a second.
bool EndPortSession(uint32_t session);
// True while a session is open and the gate is not shut for good.
bool PortSessionOpen();
// True once a fatal end shut the gate (ShutPortsForGood): the process dies.
bool PortsShutForGood();

// Binds the calling thread's writes to the session open now (to one that
// never opens while none is), for as long as this lives: a routine's thread,
// a kernel-mode routine's call. The binding before comes back at its end.
class PortSessionBinding {
 public:
  PortSessionBinding();
  ~PortSessionBinding();
  PortSessionBinding(const PortSessionBinding&) = delete;
  PortSessionBinding& operator=(const PortSessionBinding&) = delete;

 private:
  uint32_t outer_;
};

// The closer's off bytes after EndPortSession: while this lives the calling
// thread's writes pass, whatever session it is bound to, unless the gate is
// shut for good.
class PortSessionCloser {
 public:
  PortSessionCloser();
  ~PortSessionCloser();
  PortSessionCloser(const PortSessionCloser&) = delete;
  PortSessionCloser& operator=(const PortSessionCloser&) = delete;
};

// The fatal end's first step, safe in a signal handler: no write passes any
// more, and none that passed is still under way but the caller's own (or a
// fifth of a second went by). The fatal end's own writes go to their ports
// directly after it.
void ShutPortsForGood();

}  // namespace platform
