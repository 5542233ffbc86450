// Processor exceptions of a thread as Windows exception codes: a fault inside
// a guarded call returns to the guard instead of ending the process, as a
// structured exception handler catches it on Windows.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace platform {

// The Windows exception codes the guard reports.
inline constexpr uint32_t kExceptionAccessViolation = 0xC0000005;
inline constexpr uint32_t kExceptionIllegalInstruction = 0xC000001D;
inline constexpr uint32_t kExceptionFloatDivideByZero = 0xC000008E;
inline constexpr uint32_t kExceptionFloatInexactResult = 0xC000008F;
inline constexpr uint32_t kExceptionFloatInvalidOperation = 0xC0000090;
inline constexpr uint32_t kExceptionFloatOverflow = 0xC0000091;
inline constexpr uint32_t kExceptionFloatUnderflow = 0xC0000093;
inline constexpr uint32_t kExceptionIntegerDivideByZero = 0xC0000094;
inline constexpr uint32_t kExceptionIntegerOverflow = 0xC0000095;

struct ProcessorFault {
  uint32_t code = 0;
  void* address = nullptr;  // the faulting data address (SIGSEGV, SIGBUS) or instruction
};

// Runs body on the calling thread. A processor fault of body on this thread
// (SIGSEGV or SIGBUS, an access violation; SIGILL; SIGFPE) ends it at once,
// without unwinding its frames (so it must hold no lock and own nothing it
// cannot lose), and comes back as the fault; nullopt when body returned.
// Guards nest; a C++ exception passes through. A fault outside every guard
// goes to the handler installed before the first guard (a virtual
// machine's, say), or ends the process as it would have without guards; so
// does one of those signals that someone sent (kill, tgkill, raise), which
// is no fault of body's, also inside a guard.
std::optional<ProcessorFault> RunGuarded(const std::function<void()>& body);

// Runs body on the calling thread with its guards set aside: a fault in it
// goes where a fault outside every guard goes. For code whose faults are
// its own business, such as a Java virtual machine's compiled code, which
// faults on purpose at null pointers and safepoints.
void RunUnguarded(const std::function<void()>& body);

}  // namespace platform
