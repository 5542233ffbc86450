// Processor exceptions (access violations, division by zero) turned into
// ErrorCodes. The platform's fault handler describes the fault as an
// exception record and passes it through storeExceptionPointers; the handler
// then reads exceptionCode. Each thread keeps its own record.
#pragma once

#include <bvc/error_code.h>

#include <cstdint>

#include "platform/processor_exceptions.h"

namespace BVC {

// Codes of the operating system's exception records.
inline constexpr std::uint32_t kExceptionAccessViolation = platform::kExceptionAccessViolation;
inline constexpr std::uint32_t kExceptionIntegerDivideByZero = platform::kExceptionIntegerDivideByZero;

struct ExceptionRecord {
  std::uint32_t code = 0;
  std::uint32_t flags = 0;
  void* address = nullptr;
};

struct ExceptionPointers {
  ExceptionRecord* record = nullptr;
  void* context = nullptr;
};

// Filter: keeps a copy of the record for this thread; returns 1 (run the handler).
int storeExceptionPointers(const ExceptionPointers* pointers);

// The kept record's code in the category of internal errors, severity bits
// kept: an access violation 0xC0000005 gives 0xD0080005.
ErrorCode exceptionCode();

#if defined(BVC_DRIVER_LIBRARY_BUILD)
// The driver library's form also describes the fault in one line,
// "<caller>: EXCEPTION (<code>)! addr=<address> base=<module base>", which
// lastExceptionLine gives to whoever reports it.
ErrorCode exceptionCode(const char* caller_name);
const char* lastExceptionLine();
#endif

}  // namespace BVC
