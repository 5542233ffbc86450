// Thread attach and detach on the first call of a thread and at its end;
// the attached process.
#include "base/thread_attach.h"

#include <bvc/thread.h>

#include <atomic>
#include <cstdint>

#include "platform/process.h"

namespace vemrel {
namespace {

// Constructed on a thread's first call; its destructor runs at the thread's end.
struct ThreadAttachment {
  bool registered = false;
  ~ThreadAttachment() {
    if (registered) BVC::unregisterThread();
  }
};

thread_local ThreadAttachment t_attachment;

std::atomic<std::uint32_t> g_attached_process{0};

}  // namespace

void markProcessAttached() { g_attached_process = platform::CurrentProcessId(); }

bool inAttachedProcess() {
  const std::uint32_t attached = g_attached_process.load(std::memory_order_relaxed);
  return attached == 0 || attached == platform::CurrentProcessId();
}

void attachCallingThread() {
  if (t_attachment.registered) return;
  BVC::registerThread();
  t_attachment.registered = true;
}

void markCallingThreadAttached() { t_attachment.registered = true; }

}  // namespace vemrel
