// The process's thread registry: the library threads that run now, each
// with its per-thread record, under a lock made with the registry.
#include <bvc/thread.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/system_thread.h"
#include "system/thread_registration.h"

namespace BVC {
namespace {

struct Registry {
  std::mutex lock;
  std::unique_ptr<std::vector<TlsData>> threads;  // made on the first registration
};

Registry& registry() {
  static Registry instance;
  return instance;
}

std::atomic<bool> g_registration_by_library{false};

}  // namespace

namespace detail {
bool threadRegistrationByLibrary() { return g_registration_by_library; }
}  // namespace detail

void setThreadRegistrationByLibrary(bool by_library) { g_registration_by_library = by_library; }

void registerThread() {
  Registry& r = registry();
  std::lock_guard lock(r.lock);
  if (r.threads == nullptr) r.threads = std::make_unique<std::vector<TlsData>>();
  r.threads->push_back({detail::threadExceptionRecord(), platform::CurrentThreadId()});
}

void unregisterThread() {
  // A thread being terminated leaves its entry to its terminator.
  if (platform::CurrentThreadIsTerminated()) return;
  forgetThread(platform::CurrentThreadId());
}

void forgetThread(std::uint32_t thread_id) {
  Registry& r = registry();
  std::lock_guard lock(r.lock);
  if (r.threads == nullptr) return;
  std::erase_if(*r.threads, [thread_id](const TlsData& entry) { return entry.thread_id == thread_id; });
}

void processAttach() { registerThread(); }

void processDetach() {
  Registry& r = registry();
  std::lock_guard lock(r.lock);
  r.threads.reset();
}

std::vector<TlsData> registeredThreads() {
  Registry& r = registry();
  std::lock_guard lock(r.lock);
  return r.threads != nullptr ? *r.threads : std::vector<TlsData>{};
}

}  // namespace BVC
