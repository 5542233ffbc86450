// The quick mutex and the process-wide critical section with its priority.
#include <bvc/sync_objects.h>

#include "platform/system_thread.h"

namespace BVC {
namespace {

// The critical section's lock, its holder's nesting depth and the priority
// to restore at the outermost exit; depth and priority change only under
// the lock.
struct ProcessCriticalSection {
  std::recursive_mutex lock;
  int depth = 0;
  int saved_priority = platform::kThreadPriorityNormal;
};

ProcessCriticalSection& processCriticalSection() {
  static ProcessCriticalSection section;  // made on first use
  return section;
}

}  // namespace

QuickMutex::QuickMutex() : section_(std::make_unique<std::recursive_mutex>()) {}
QuickMutex::~QuickMutex() = default;

bool QuickMutex::enter() {
  section_->lock();
  return true;
}

void QuickMutex::leave() { section_->unlock(); }

CriticalSection::CriticalSection() {
  ProcessCriticalSection& section = processCriticalSection();
  section.lock.lock();
  if (section.depth++ == 0) {
    section.saved_priority = platform::CurrentThreadPriority();
    platform::SetCurrentThreadPriority(platform::kThreadPriorityTimeCritical);
  }
}

void CriticalSection::leave() {
  if (!held_) return;
  held_ = false;
  ProcessCriticalSection& section = processCriticalSection();
  if (--section.depth == 0) platform::SetCurrentThreadPriority(section.saved_priority);
  section.lock.unlock();
}

}  // namespace BVC
