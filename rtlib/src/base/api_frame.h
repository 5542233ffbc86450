// The road of every exported BV_ function: an optional trace line, the
// argument checks (badParam, error_codes.h), the body, and the handlers that
// turn an XError or a processor exception into the function's ErrorCode, so
// that no exception leaves an export.
#pragma once

#include <bvc/error_code.h>

#include <cstdint>
#include <functional>
#include <string>

namespace vemrel {

using BVC::ErrorCode;

// Marks a call the library makes itself: no trace line for it.
inline constexpr std::uint32_t kNoTraceFlag = 0x400000;
// The trace class of the call lines.
inline constexpr unsigned kApiTraceClass = 0xFF00;

// The verbose-trace flag: on at load, cleared by the driver's open, set by
// the driver's configuration item 2.
bool verboseTrace();
void setVerboseTrace(bool on);

// A 32-bit handle or an address as trace lines show it (%p).
inline void* handleText(std::uintptr_t handle) { return reinterpret_cast<void*>(handle); }

// Posts the call's line (printf-style) to the trace channel when the
// verbose flag is on and flags lacks kNoTraceFlag. Functions without a flags
// argument pass 0.
void traceCall(std::uint32_t flags, const char* format, ...);

// What the frame posted last and how many lines it posted, for tests: the
// channel sends nothing while no viewer listens.
struct PostedTrace {
  std::uint32_t count = 0;
  std::string last_line;
};
PostedTrace postedTrace();

// Thrown by BV_removeThread in a thread of the library: it leaves every
// frame (the call frames let it pass) up to the thread's run, which ends.
struct ThreadExitRequest {};

// Runs an export's body on the calling thread inside both handlers: an
// XError returns its code, reported with its message; a processor exception
// returns its code OR 0x10080000 (0xD0080005 for an access violation),
// reported as "Exception caught". source and line name the export's place.
// A thread's termination (its unwind) and ThreadExitRequest pass through.
// A body that faults ends without unwinding its frames, so it must hold no
// lock and no heap object where it touches the caller's memory. A
// termination of the calling thread never stops it inside the call (it
// holds the library's locks), only as it leaves (platform::ThreadParkZone).
// Both frames refuse a call in a child of fork with 0x10260000 and run no
// body (base/thread_attach.h).
ErrorCode guardedCall(const char* function, const char* source, int line, const std::function<ErrorCode()>& body);
// Only the XError handler: the kernel start, stop and reset functions.
ErrorCode errorCheckedCall(const char* source, int line, const std::function<ErrorCode()>& body,
                           std::function<ErrorCode(ErrorCode, const char*)> on_error);

}  // namespace vemrel
