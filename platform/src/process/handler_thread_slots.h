// What a signal's handler needs to know of the thread it runs on (the
// guard of processor faults the thread is under, the port accesses it has
// under way, the system thread it is and whether it may be parked there),
// kept where the handler finds it without thread-local storage. In a library loaded with dlopen a thread's first touch of the
// library's thread-local storage allocates the thread's block (malloc), and
// so may a later touch once another library was loaded: a handler that
// touched it on a thread caught inside malloc would wait for ever on the
// allocator's lock that thread holds. So each thread that needs a slot takes
// one the first time (in its own code, never in a handler) and gives it
// back at its end; a handler finds it by the thread's id, without a lock,
// an allocation or a call of the dynamic linker. A thread that never took
// one (a thread of the calling program that never called the library) has
// none: no guard, no access under way.
#pragma once

#include <sys/types.h>

#include <atomic>

namespace platform::process {

// Written by its own thread only (and read by that thread's handlers), so
// relaxed accesses fenced against the thread's own signals suffice.
struct HandlerThreadSlot {
  std::atomic<pid_t> thread{0};  // the owner's id; 0 while free
  std::atomic<void*> fault_guard{nullptr};    // processor_exceptions.cpp
  std::atomic<int> port_accesses{0};          // port_write_gate.cpp
  std::atomic<void*> system_thread{nullptr};  // system_thread.cpp, while its routine runs
  std::atomic<bool> parkable{false};          // inside a ThreadParkZone that may park
};

// The calling thread's slot, taken at its first call. May allocate: never
// from a signal's handler.
HandlerThreadSlot& OwnHandlerSlot();

// In a signal's handler: the calling thread's slot, null when it took none.
// Makes one system call (gettid) and reads atomics.
HandlerThreadSlot* FindHandlerSlot();

}  // namespace platform::process
