// The memory of one kernel object: a POSIX shared-memory object for a named
// one, anonymous memory for an unnamed one, behind a header that counts the
// handles all processes hold, so the last close removes the name.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform::objects {

// The system's name of a named object: "/<namespace>.<kind>.<name>", the
// name keeping letters, digits, '-' and '_' and writing every other byte as
// %HH. A name longer than max_length is shortened and made unique by its hash.
std::string SystemObjectName(std::string_view kind, std::string_view name, std::size_t max_length);

class ObjectSegment {
 public:
  enum class Mode : uint8_t { kCreateOrOpen, kOpenExisting };

  // Creates or opens the object of that kind and name with payload_bytes
  // after the header; init runs on the new payload (zero-filled) before any
  // other process can reach it. nullptr with the last error set on failure.
  static std::unique_ptr<ObjectSegment> Acquire(std::string_view kind, std::string_view name, uint32_t payload_bytes,
                                                Mode mode, const std::function<void(void*)>& init, bool* existed);
  // Closes the handle; the memory goes with it unless it was kept.
  ~ObjectSegment();
  ObjectSegment(const ObjectSegment&) = delete;
  ObjectSegment& operator=(const ObjectSegment&) = delete;

  void* payload() const { return payload_; }
  // The creator's size.
  uint32_t payload_bytes() const { return payload_bytes_; }

  template <class T>
  T& as() const {
    return *static_cast<T*>(payload_);
  }

  // Leaves the memory mapped until the process ends, also after the handle
  // is closed: the system must still reach a robust mutex there when the
  // thread that holds it ends.
  void KeepMemoryMapped() { keep_mapped_ = true; }

 private:
  ObjectSegment() = default;

  std::string shm_name_;  // empty for an unnamed object
  int fd_ = -1;
  void* base_ = nullptr;
  std::size_t mapped_bytes_ = 0;
  void* payload_ = nullptr;
  uint32_t payload_bytes_ = 0;
  bool keep_mapped_ = false;
};

}  // namespace platform::objects
