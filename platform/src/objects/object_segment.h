// The memory of one kernel object: a POSIX shared-memory object for a named
// one, anonymous memory for an unnamed one, behind a header that counts the
// handles each process holds, so that the last close removes the name, and
// that an object whose holders all ended without their closes (killed,
// crashed) is gone for the next one, as a Windows object dies with its
// last holder.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform::objects {

// One process as long as it lives: its id and its start (clock ticks after
// the boot, /proc/<id>/stat; 0 where the system does not tell), which a
// later process that got the same id has not.
struct ProcessIdentity {
  pid_t process = 0;
  uint64_t start_time = 0;
};
ProcessIdentity OwnProcess();
// False once the process ended (a zombie has) or its id names a process
// that started at another time; true where the system does not tell.
bool ProcessLives(pid_t process, uint64_t start_time);

// The header before a named object's payload, read and changed under an
// flock on the object: who holds how many handles.
struct Holder {
  int32_t process;  // 0: a free slot
  uint32_t handles;
  uint64_t start_time;
};
inline constexpr uint32_t kSegmentMagic = 0x32424F54;  // "TOB2"
inline constexpr std::size_t kSegmentHeaderBytes = 4096;  // keeps the payload aligned for any lock type
struct SegmentHeader {
  uint32_t magic;
  uint32_t payload_bytes;
  uint32_t reserved[2];
  Holder holders[(kSegmentHeaderBytes - 16) / sizeof(Holder)];
};
static_assert(sizeof(SegmentHeader) <= kSegmentHeaderBytes);

// Removes the names of the namespace's objects whose holders all ended,
// once per namespace and process (the first named object of the process
// there): the objects of a killed program that no later program opens by
// name (one named by the dead one's id) go all the same. An object being
// made or closed right now is left to that.
void SweepEndedObjectsOnce(const std::string& name_space);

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
  pid_t owner_ = 0;       // the process whose handle this is
  int fd_ = -1;
  void* base_ = nullptr;
  std::size_t mapped_bytes_ = 0;
  void* payload_ = nullptr;
  uint32_t payload_bytes_ = 0;
  bool keep_mapped_ = false;
};

}  // namespace platform::objects
