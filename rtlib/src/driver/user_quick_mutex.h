// UserQuickMutex: the user-mode form of a quick mutex, a critical section of
// the process whose address is its handle. Mutexes are placed below 2 GiB,
// inside the application address range by which handles of user-mode
// mutexes are told from kernel mutex handles, and only handles this
// process made are taken.
#pragma once

#include <bvc/string.h>
#include <bvc/sync_objects.h>

#include <cstdint>

#include "driver/manager.h"

namespace vemrel {

// BVC::Object: the base of the library's plain objects.
class Object {
 public:
  virtual ~Object() = default;
  virtual std::uint32_t word() const { return word_; }
  virtual std::uint32_t version() const { return version_; }
  virtual const char* name() const { return name_.text(); }

 private:
  std::uint32_t word_ = 0;
  std::uint32_t version_ = kLibraryVersion;
  BVC::String name_;
};

class UserQuickMutex final : public Object {
 public:
  // A new mutex below 2 GiB; XError kOutOfMemory when there is no room.
  static UserQuickMutex* create();
  // The mutex of that handle, or null when this process made none there.
  static UserQuickMutex* find(std::uintptr_t handle);
  static void remove(UserQuickMutex* mutex);

  BVC::QuickMutex& section() { return section_; }

 private:
  UserQuickMutex() = default;
  BVC::QuickMutex section_;
};

// True for an address inside the process's application address range.
bool inApplicationRange(std::uintptr_t address);

}  // namespace vemrel
