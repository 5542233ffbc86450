// A thread of a program's own, on a signal stack of its own: a stack that
// runs over on it (a damaged job file read deep) still reaches the fatal
// end's handler, which puts a machine's outputs off before the process dies.
// Every thread of the suite starts here or inside the platform (the scan in
// platform/tests/platform_threads_scan_test.cpp holds that).
#pragma once

#include <functional>
#include <thread>

namespace platform {

// As std::thread's constructor: body runs on the new thread; throws
// std::system_error when no thread can be started.
std::thread StartThread(std::function<void()> body);

}  // namespace platform
