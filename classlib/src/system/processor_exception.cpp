// The per-thread record of the last processor exception and its ErrorCode.
#include <bvc/formatter.h>
#include <bvc/processor_exception.h>

#include <dlfcn.h>

#include "system/thread_registration.h"

namespace BVC {
namespace {

// Kept per thread, so that two threads faulting at once each read their own code.
thread_local ExceptionRecord kept_record;

}  // namespace

namespace detail {
void* threadExceptionRecord() { return &kept_record; }
}  // namespace detail

int storeExceptionPointers(const ExceptionPointers* pointers) {
  if (pointers != nullptr && pointers->record != nullptr) kept_record = *pointers->record;
  return 1;
}

ErrorCode exceptionCode() { return kept_record.code | kErrorInternal; }

#if defined(BVC_DRIVER_LIBRARY_BUILD)
namespace {
thread_local char exception_line[256];
}

ErrorCode exceptionCode(const char* caller_name) {
  Dl_info module{};
  const void* base = dladdr(kept_record.address, &module) != 0 ? module.dli_fbase : nullptr;
  strFormatN(exception_line, sizeof exception_line, "%s: EXCEPTION (%08X)! addr=%p base=%p",
             caller_name != nullptr ? caller_name : "", kept_record.code, kept_record.address, base);
  return exceptionCode();
}

const char* lastExceptionLine() { return exception_line; }
#endif

}  // namespace BVC
