// The export frame: trace lines and the two handlers.
#include "base/api_frame.h"

#include <bvc/error_report.h>
#include <bvc/exceptions.h>
#include <bvc/formatter.h>
#include <bvc/processor_exception.h>
#include <bvc/trace_channel.h>

#include <atomic>
#include <cstdarg>
#include <mutex>
#include <new>

#include "base/error_codes.h"
#include "base/thread_attach.h"
#include "platform/processor_exceptions.h"
#include "platform/system_thread.h"

namespace vemrel {
namespace {

std::atomic<bool> g_verbose{true};
std::mutex g_posted_mutex;
// Made on first use and never destroyed, as every object of the library's
// code that would otherwise need a constructor or destructor at namespace
// scope: the library's load (library/library_entry.cpp) comes before the
// initialisers of its namespace-scope objects, and its detach at the
// process's end after their destructors.
PostedTrace& posted() {
  static auto* const made = new PostedTrace;
  return *made;
}

ErrorCode reported(ErrorCode code, const char* text, const char* source, int line) {
  BVC::reportError(code, text, source, line);
  return code;
}

}  // namespace

bool verboseTrace() { return g_verbose; }
void setVerboseTrace(bool on) { g_verbose = on; }

void traceCall(std::uint32_t flags, const char* format, ...) {
  if (!g_verbose || (flags & kNoTraceFlag) != 0) return;
  char line[BVC::kTraceTextBytes];
  va_list args;
  va_start(args, format);
  BVC::strFormatNV(line, sizeof line, format, args);
  va_end(args);
  {
    const std::lock_guard lock(g_posted_mutex);
    ++posted().count;
    posted().last_line = line;
  }
  BVC::traceMessage(kApiTraceClass, "%s", line);
}

PostedTrace postedTrace() {
  const std::lock_guard lock(g_posted_mutex);
  return posted();
}

ErrorCode guardedCall(const char* function, const char* source, int line, const std::function<ErrorCode()>& body) {
  if (!inAttachedProcess()) return kAttachFailed;
  const platform::ThreadParkZone library(false);
  attachCallingThread();
  ErrorCode result = 0;
  std::optional<platform::ProcessorFault> fault;
  try {
    fault = platform::RunGuarded([&] { result = body(); });
  } catch (const ThreadExitRequest&) {
    throw;
  } catch (const BVC::XError& error) {
    return reported(error.code(), error.message(), source, line);
  } catch (const std::bad_alloc&) {
    return reported(kOutOfMemory, "Out of memory", source, line);
  } catch (...) {
    platform::RethrowThreadTermination();  // a terminated thread unwinds on to its end
    return reported(kInternal, "Exception caught", source, line);
  }
  if (!fault) return result;
  BVC::ExceptionRecord record{fault->code, 0, fault->address};
  const BVC::ExceptionPointers pointers{&record, nullptr};
  BVC::storeExceptionPointers(&pointers);
  return reported(BVC::exceptionCode(function), "Exception caught", source, line);
}

ErrorCode errorCheckedCall(const char* source, int line, const std::function<ErrorCode()>& body,
                           std::function<ErrorCode(ErrorCode, const char*)> on_error) {
  if (!inAttachedProcess()) return kAttachFailed;
  const platform::ThreadParkZone library(false);
  attachCallingThread();
  try {
    return body();
  } catch (const BVC::XError& error) {
    BVC::reportError(error.code(), error.message(), source, line);
    return on_error(error.code(), error.message());
  } catch (const std::bad_alloc&) {
    return on_error(reported(kOutOfMemory, "Out of memory", source, line), "Out of memory");
  } catch (...) {
    platform::RethrowThreadTermination();  // a terminated thread unwinds on to its end
    return on_error(reported(kInternal, "Exception caught", source, line), "Exception caught");
  }
}

}  // namespace vemrel
