// Named objects in POSIX shared memory: the name scheme, the creation that no
// other process sees half done, and the handle count that removes the name
// with the last close. Each step runs under an flock on the object itself.
#include "objects/object_segment.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/named_objects.h"
#include "platform/windows_errors.h"
#include "platform/windows_root.h"

namespace platform {
namespace {

std::mutex g_namespace_mutex;
std::string g_namespace;
// The default namespace of each Windows root met, by the root as configured:
// a root made after its first use keeps the name it started with. Made on
// first use and never destroyed: libraries name objects from their
// constructors and destructors.
std::map<std::string, std::string>& RootNamespaces() {
  static auto* const namespaces = new std::map<std::string, std::string>;
  return *namespaces;
}

uint64_t Fnv1a(std::string_view text) {
  uint64_t hash = 14695981039346656037ull;
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return hash;
}

std::string Hex16(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// One Windows system, one set of kernel objects: the root's real path when
// it exists (two spellings of one folder name one system), else the path as
// configured.
std::string RootNamespace(const std::string& root) {
  char resolved[PATH_MAX];
  const std::string identity = realpath(root.c_str(), resolved) != nullptr ? std::string(resolved) : root;
  return "torvik-" + std::to_string(getuid()) + "-" + Hex16(Fnv1a(identity));
}

}  // namespace

std::string ObjectNamespace() {
  const std::string root = WindowsRootDir();
  std::lock_guard lock(g_namespace_mutex);
  if (!g_namespace.empty()) return g_namespace;
  std::map<std::string, std::string>& namespaces = RootNamespaces();
  auto known = namespaces.find(root);
  if (known == namespaces.end()) known = namespaces.emplace(root, RootNamespace(root)).first;
  return known->second;
}

void SetObjectNamespace(const std::string& prefix) {
  std::lock_guard lock(g_namespace_mutex);
  g_namespace = prefix;
}

namespace objects {

std::string SystemObjectName(std::string_view kind, std::string_view name, std::size_t max_length) {
  std::string encoded;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || c == '-' ||
        c == '_') {
      encoded += c;
    } else {
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", byte);
      encoded += escape;
    }
  }
  std::string full = "/" + ObjectNamespace() + "." + std::string(kind) + "." + encoded;
  if (full.size() > max_length) full = full.substr(0, max_length - 17) + "#" + Hex16(Fnv1a(name));
  return full;
}

namespace {

constexpr uint32_t kMagic = 0x4A424F54;  // "TOBJ"
constexpr std::size_t kHeaderBytes = 64;  // keeps the payload aligned for any lock type

struct Header {
  uint32_t magic;
  uint32_t handles;
  uint32_t payload_bytes;
};

std::unique_ptr<ObjectSegment> Failed(int error_number) {
  SetLastErrorFromErrno(error_number);
  return nullptr;
}

// File mappings are viewed below 2 GiB, inside the user space of a 32-bit
// Windows process, where 32-bit callers and address-range checks expect
// them; the range lies above the blocks that 32-bit code takes from the
// bottom up. Elsewhere only when that range is full.
constexpr uintptr_t kLowViewFloor = 0x40000000;
constexpr uintptr_t kLowViewCeiling = 0x60000000;
constexpr uintptr_t kLowViewStep = 0x100000;
std::atomic<uintptr_t> g_next_low_view{kLowViewFloor};

void* MapView(std::string_view kind, std::size_t bytes, int flags, int fd) {
  if (kind == "mapping") {
    const uintptr_t span = (bytes + kLowViewStep - 1) / kLowViewStep * kLowViewStep;
    uintptr_t at = g_next_low_view.load();
    for (uintptr_t tried = 0; tried < kLowViewCeiling - kLowViewFloor; tried += kLowViewStep) {
      if (at + span > kLowViewCeiling) at = kLowViewFloor;
      void* base = mmap(reinterpret_cast<void*>(at), bytes, PROT_READ | PROT_WRITE, flags | MAP_FIXED_NOREPLACE, fd, 0);
      if (base == reinterpret_cast<void*>(at)) {
        g_next_low_view = at + span;
        return base;
      }
      if (base != MAP_FAILED) munmap(base, bytes);  // a kernel that took the address as a hint only
      at += kLowViewStep;
    }
  }
  return mmap(nullptr, bytes, PROT_READ | PROT_WRITE, flags, fd, 0);
}

}  // namespace

std::unique_ptr<ObjectSegment> ObjectSegment::Acquire(std::string_view kind, std::string_view name,
                                                      uint32_t payload_bytes, Mode mode,
                                                      const std::function<void(void*)>& init, bool* existed) {
  if (existed != nullptr) *existed = false;
  if (name.find('\0') != std::string_view::npos) {
    SetLastError(kErrorInvalidName);
    return nullptr;
  }
  std::unique_ptr<ObjectSegment> segment(new ObjectSegment());
  if (name.empty()) {
    if (mode == Mode::kOpenExisting) {
      SetLastError(kErrorInvalidParameter);
      return nullptr;
    }
    segment->mapped_bytes_ = kHeaderBytes + payload_bytes;
    segment->base_ = MapView(kind, segment->mapped_bytes_, MAP_SHARED | MAP_ANONYMOUS, -1);
    if (segment->base_ == MAP_FAILED) {
      segment->base_ = nullptr;
      return Failed(errno);
    }
    segment->payload_ = static_cast<char*>(segment->base_) + kHeaderBytes;
    segment->payload_bytes_ = payload_bytes;
    *static_cast<Header*>(segment->base_) = {kMagic, 1, payload_bytes};
    if (init) init(segment->payload_);
    return segment;
  }

  segment->shm_name_ = SystemObjectName(kind, name, NAME_MAX);
  for (;;) {
    const int flags = O_RDWR | O_CLOEXEC | (mode == Mode::kCreateOrOpen ? O_CREAT : 0);
    const int fd = shm_open(segment->shm_name_.c_str(), flags, 0666);
    if (fd < 0) {
      if (errno == ENOENT) {
        SetLastError(kErrorFileNotFound);
        return nullptr;
      }
      return Failed(errno);
    }
    segment->fd_ = fd;
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    struct stat info{};
    if (fstat(fd, &info) != 0) return Failed(errno);  // the destructor closes fd
    // The last close of another process removed the name after we opened it:
    // that object is gone, so start again with the name.
    if (info.st_nlink == 0) {
      close(fd);
      segment->fd_ = -1;
      continue;
    }
    const bool creating = info.st_size == 0;
    if (creating && mode == Mode::kOpenExisting) {  // a creator that died half way
      SetLastError(kErrorFileNotFound);
      return nullptr;
    }
    // A creation that fails takes the name away again, so no half-made object stays.
    const auto fail = [&](int error_number) {
      if (creating) shm_unlink(segment->shm_name_.c_str());
      return Failed(error_number);
    };
    if (creating) {
      // Everyone may use the object, as the suite's shared security grants.
      (void)fchmod(fd, 0666);
      if (ftruncate(fd, static_cast<off_t>(kHeaderBytes + payload_bytes)) != 0) return fail(errno);
      info.st_size = static_cast<off_t>(kHeaderBytes + payload_bytes);
    }
    segment->mapped_bytes_ = static_cast<std::size_t>(info.st_size);
    void* base = MapView(kind, segment->mapped_bytes_, MAP_SHARED, fd);
    if (base == MAP_FAILED) return fail(errno);
    segment->base_ = base;
    auto& header = *static_cast<Header*>(base);
    segment->payload_ = static_cast<char*>(base) + kHeaderBytes;
    if (creating) {
      header = {kMagic, 1, payload_bytes};
      if (init) init(segment->payload_);
    } else {
      if (header.magic != kMagic || header.payload_bytes > segment->mapped_bytes_ - kHeaderBytes) {
        SetLastError(kErrorInvalidHandle);
        return nullptr;
      }
      ++header.handles;
      if (existed != nullptr) *existed = true;
    }
    segment->payload_bytes_ = header.payload_bytes;
    flock(fd, LOCK_UN);
    return segment;
  }
}

ObjectSegment::~ObjectSegment() {
  if (fd_ >= 0) {
    while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
    auto* header = static_cast<Header*>(base_);
    if (header != nullptr && header->magic == kMagic && --header->handles == 0) shm_unlink(shm_name_.c_str());
  }
  // Unlocked explicitly: a mapping kept past the handle keeps the open file,
  // and with it the lock, alive after close.
  if (fd_ >= 0) flock(fd_, LOCK_UN);
  if (base_ != nullptr && !keep_mapped_) munmap(base_, mapped_bytes_);
  if (fd_ >= 0) close(fd_);
}

}  // namespace objects
}  // namespace platform
