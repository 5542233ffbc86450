// The threads the platform starts, each with a signal stack of its own: a
// stack that runs over on any of them still reaches the fatal end's handler
// (fatal_end.h), which puts a machine's outputs off before the process dies.
// Each takes its own processor faults, whatever signals its creator blocked.
// Every thread of the platform starts here, none anywhere else (the scan in
// tests/platform_threads_scan_test.cpp holds that).
#pragma once

#include <pthread.h>

#include <functional>
#include <thread>

namespace platform::process {

// std::thread's: body runs on the new thread, on a signal stack of its own.
std::thread StartThread(std::function<void()> body);
// pthread_create's with default attributes, for a routine of C's shape: 0,
// or the error number pthread_create answered.
int CreateThread(pthread_t* thread, void* (*routine)(void*), void* argument);

// The calling thread's alternate signal stack for as long as this lives,
// unless the thread has one already (which stays as it is). Destroyed on
// its own thread, also by a cancellation's unwind.
class ThreadSignalStack {
 public:
  ThreadSignalStack();
  ~ThreadSignalStack();
  ThreadSignalStack(const ThreadSignalStack&) = delete;
  ThreadSignalStack& operator=(const ThreadSignalStack&) = delete;

 private:
  void* stack_ = nullptr;  // ours to give back, or null
};

// Gives the calling thread an alternate signal stack for the rest of its
// life unless it has one (the program's own stays): the thread that
// registers a fatal end's write, which the platform did not start.
void KeepSignalStack();

}  // namespace platform::process
