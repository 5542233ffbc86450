// SharedMem: a block of shared memory that processes open by name. The
// mapping starts with two header words, the number of views mapped through
// SharedMem and the size its creator asked for, followed by the data.
#pragma once

#include <cstdint>
#include <memory>

namespace platform {
class FileMapping;
}

namespace BVC {

inline constexpr std::uint32_t kCannotCreateFileMapping = 0x17050000;

class SharedMem {
 public:
  SharedMem();
  ~SharedMem();  // one view less, unmapped
  SharedMem(const SharedMem&) = delete;
  SharedMem& operator=(const SharedMem&) = delete;

  // Creates or opens the mapping of size + 8 bytes and maps it; true when
  // mapped (at once when it already is). An existing mapping smaller than
  // that is refused. A failure is reported (error report) and gives false.
  bool open(const char* name, std::uint32_t size);

  // The data (view + 8), null when not mapped.
  void* data() const;
  // The creator's size; 0 when not mapped.
  std::uint32_t size() const;
  // The number of views mapped through SharedMem in all processes; 0 when not mapped.
  std::uint32_t viewCount() const;

 private:
  std::uint32_t* header() const;

  std::unique_ptr<platform::FileMapping> mapping_;
};

// SharedMem typed for the data it holds.
template <class T>
class _SharedMem : public SharedMem {
 public:
  bool open(const char* name, std::uint32_t size = sizeof(T)) { return SharedMem::open(name, size); }
  T* get() const { return static_cast<T*>(data()); }
};

}  // namespace BVC
