// An object of static storage made on first use and never destroyed, in
// storage of its own rather than on the heap: for a stand-in that code which
// must not allocate (a step's port write, on the timer thread) may reach
// first. The platform has no namespace-scope object whose constructor or
// destructor runs (src/base/lock_wait.cpp, GivenUp).
#pragma once

#include <new>

namespace platform {

template <class T>
T& MadeInPlaceOnFirstUse() {
  alignas(T) static unsigned char storage[sizeof(T)];
  static T* const made = new (storage) T;
  return *made;
}

}  // namespace platform
