// The library's entry, built into libvemrel.so only: process attach when the
// library is loaded (the constructor), process detach when it is unloaded or
// the process ends (the destructor); threads attach on their first call
// (base/thread_attach.h). A failure never stops the library from loading: it
// is shown in a message box, and the functions that need the driver object
// then return its code.
#include <bvc/allocation_block.h>
#include <bvc/exceptions.h>
#include <bvc/processor_exception.h>
#include <bvc/system_info.h>
#include <bvc/thread.h>
#include <bvc/trace_channel.h>

#include <atomic>
#include <cstdlib>
#include <functional>

#include "base/thread_attach.h"
#include "library/bvcust_driver.h"
#include "library/show_result.h"
#include "platform/processor_exceptions.h"

namespace vemrel {
namespace {

// Runs one step of the entry: an XError is shown, a processor exception
// turned into its code and otherwise passed over.
void entryStep(const char* reason, const std::function<void()>& step) {
  BVC::logMessage(5, "%s (%04X/%04X)", reason, BVC::currentProcessId(), BVC::currentThreadId());
  try {
    if (const std::optional<platform::ProcessorFault> fault = platform::RunGuarded(step)) {
      BVC::ExceptionRecord record{fault->code, 0, fault->address};
      const BVC::ExceptionPointers pointers{&record, nullptr};
      BVC::storeExceptionPointers(&pointers);
      BVC::exceptionCode(reason);
    }
  } catch (const BVC::XError& error) {
    showResult(error.code(), true, "Error in %s (%s)!", reason, error.message());
  }
}

std::atomic<bool> g_detached{false};

// A child of fork closes nothing of its parent's (base/thread_attach.h): the
// copy goes with its memory.
void processDetach() {
  if (g_detached.exchange(true) || !inAttachedProcess()) return;
  entryStep("PROCESS DETACH", [] {
    BvcustDriver::destroyInstance();
    BVC::AllocationBlock::freeAll();
    BVC::processDetach();
  });
}

__attribute__((constructor)) void processAttach() {
  markProcessAttached();
  entryStep("PROCESS ATTACH", [] {
    BVC::setThreadRegistrationByLibrary(true);
    BVC::processAttach();
    markCallingThreadAttached();
    BvcustDriver::instance();
  });
  // At the process's end the objects the detach uses (made during the
  // attach) are destroyed before the library's destructor runs; a handler
  // registered now runs before them.
  std::atexit(processDetach);
}

// Unloading the library runs the detach here, while everything it uses lives.
__attribute__((destructor)) void processDetachOnUnload() { processDetach(); }

}  // namespace
}  // namespace vemrel
