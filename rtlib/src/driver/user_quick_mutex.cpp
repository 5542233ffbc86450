// The user-mode quick mutexes and the registry of their handles.
#include "driver/user_quick_mutex.h"

#include <bvc/exceptions.h>
#include <bvc/system_info.h>

#include <map>
#include <mutex>
#include <new>

#include "image/low_memory.h"

namespace vemrel {
namespace {

// Places quick mutexes in low memory and keeps a registry from each address to the block that
// holds it. This lock guards the registry, and a handle counts as valid only while its address is
// a key there.
std::mutex g_mutexes_lock;
// Made on first use and never destroyed (base/api_frame.cpp, posted).
std::map<std::uintptr_t, LowMemoryBlock>& mutexes() {
  static auto* const made = new std::map<std::uintptr_t, LowMemoryBlock>;
  return *made;
}

}  // namespace

bool inApplicationRange(std::uintptr_t address) {
  const BVC::SystemRecord& record = BVC::systemRecord();
  return address >= record.lowest_application_address && address <= record.highest_application_address;
}

UserQuickMutex* UserQuickMutex::create() {
  LowMemoryBlock block(sizeof(UserQuickMutex));
  if (block.empty()) throw BVC::XError("UserQuickMutex::create", kOutOfMemory);
  auto* mutex = new (block.data()) UserQuickMutex();
  const std::lock_guard lock(g_mutexes_lock);
  mutexes().emplace(reinterpret_cast<std::uintptr_t>(mutex), std::move(block));
  return mutex;
}

UserQuickMutex* UserQuickMutex::find(std::uintptr_t handle) {
  const std::lock_guard lock(g_mutexes_lock);
  // The handle is compared as a number and not read through, so a stray value just gives null.
  return mutexes().contains(handle) ? reinterpret_cast<UserQuickMutex*>(handle) : nullptr;
}

void UserQuickMutex::remove(UserQuickMutex* mutex) {
  LowMemoryBlock block;
  {
    const std::lock_guard lock(g_mutexes_lock);
    const auto found = mutexes().find(reinterpret_cast<std::uintptr_t>(mutex));
    // A pointer that is unknown or already removed is left untouched.
    if (found == mutexes().end()) return;
    // Taking the block out of the map keeps the memory alive past the erase, for the destructor
    // call made after the lock is released.
    block = std::move(found->second);
    mutexes().erase(found);
  }
  mutex->~UserQuickMutex();
}

}  // namespace vemrel
