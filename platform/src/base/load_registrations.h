// The priority of the constructors that make a module's registrations as it
// loads (fork handlers, a signal's disposition): they run before every
// initialiser of a namespace-scope object and every constructor without a
// priority of the program or library that links them, the driver library's
// load among them (rtlib/src/library/library_entry.cpp). They call the
// system only: no object of static storage with a constructor is made yet.
#pragma once

namespace platform {

inline constexpr int kLoadRegistrationPriority = 101;

}  // namespace platform
