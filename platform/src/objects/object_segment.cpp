// Named objects in POSIX shared memory: the name scheme, the creation that no
// other process sees half done, and the handles counted per process that
// remove the name with the last close, or with the next open once every
// holder ended without its close. Each step runs under an flock on the
// object itself.
#include "objects/object_segment.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "platform/named_objects.h"
#include "platform/windows_errors.h"
#include "platform/windows_root.h"
#include "process/process_stat.h"

namespace platform {
namespace {

std::mutex g_namespace_mutex;
// Made on first use and never destroyed (base/lock_wait.cpp, GivenUp).
std::string& NamespaceOverride() {
  static auto* const made = new std::string;
  return *made;
}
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
  if (!NamespaceOverride().empty()) return NamespaceOverride();
  std::map<std::string, std::string>& namespaces = RootNamespaces();
  auto known = namespaces.find(root);
  if (known == namespaces.end()) known = namespaces.emplace(root, RootNamespace(root)).first;
  return known->second;
}

void SetObjectNamespace(const std::string& prefix) {
  std::lock_guard lock(g_namespace_mutex);
  NamespaceOverride() = prefix;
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

std::mutex g_swept_mutex;
std::set<std::string>& SweptNamespaces() {
  static auto* const swept = new std::set<std::string>;  // never destroyed, as the namespaces' map
  return *swept;
}

std::unique_ptr<ObjectSegment> Failed(int error_number) {
  SetLastErrorFromErrno(error_number);
  return nullptr;
}

Holder* OwnSlot(SegmentHeader& header, const ProcessIdentity& self) {
  for (Holder& holder : header.holders) {
    if (holder.process == self.process && holder.start_time == self.start_time) return &holder;
  }
  return nullptr;
}

bool AnyHolder(const SegmentHeader& header) {
  for (const Holder& holder : header.holders) {
    if (holder.process != 0) return true;
  }
  return false;
}

// Takes the holders that ended out of the header: what they never closed.
void DropEndedHolders(SegmentHeader& header) {
  for (Holder& holder : header.holders) {
    if (holder.process != 0 && !ProcessLives(holder.process, holder.start_time)) holder = {};
  }
}

// The calling process holds one handle more.
bool AddHandle(SegmentHeader& header, const ProcessIdentity& self) {
  if (Holder* own = OwnSlot(header, self)) {
    ++own->handles;
    return true;
  }
  for (Holder& holder : header.holders) {
    if (holder.process != 0) continue;
    holder = {self.process, 1, self.start_time};
    return true;
  }
  return false;
}

bool OwnHeader(const SegmentHeader& header, std::size_t mapped_bytes) {
  return mapped_bytes >= kSegmentHeaderBytes && header.magic == kSegmentMagic &&
         header.payload_bytes <= mapped_bytes - kSegmentHeaderBytes;
}

// The kinds of object this scheme makes (a claim is no such object).
bool SegmentKind(std::string_view kind) {
  return kind == "mutex" || kind == "event" || kind == "semaphore" || kind == "mapping";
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

ProcessIdentity OwnProcess() {
  // Asked again in a child of fork, which is another process.
  static std::atomic<pid_t> known_process{0};
  static std::atomic<uint64_t> known_start{0};
  const pid_t process = getpid();
  if (known_process.load() != process) {
    char state = 0;
    uint64_t start_time = 0;
    if (!process::ReadProcessStat(process, state, start_time)) start_time = 0;
    known_start = start_time;
    known_process = process;
  }
  return {process, known_start.load()};
}

bool ProcessLives(pid_t process, uint64_t start_time) {
  if (process <= 0) return false;
  if (kill(process, 0) != 0 && errno == ESRCH) return false;
  char state = 0;
  uint64_t started = 0;
  if (!process::ReadProcessStat(process, state, started)) return true;
  if (state == 'Z' || state == 'X') return false;
  return start_time == 0 || started == start_time;
}

void SweepEndedObjectsOnce(const std::string& name_space) {
  {
    // A child of fork is a process of its own, which sweeps too.
    const std::lock_guard lock(g_swept_mutex);
    if (!SweptNamespaces().insert(std::to_string(getpid()) + " " + name_space).second) return;
  }
  DIR* folder = opendir("/dev/shm");
  if (folder == nullptr) return;
  const std::string prefix = name_space + ".";
  while (const dirent* entry = readdir(folder)) {
    const std::string_view name(entry->d_name);
    if (!name.starts_with(prefix)) continue;
    const std::string_view rest = name.substr(prefix.size());
    if (!SegmentKind(rest.substr(0, rest.find('.')))) continue;
    const std::string system_name = "/" + std::string(name);
    const int fd = shm_open(system_name.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) continue;
    struct stat info{};
    SegmentHeader header{};
    // Held by someone right now (made, opened, closed): alive, or that one's to judge.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &info) == 0 && info.st_nlink > 0 &&
        static_cast<std::size_t>(info.st_size) >= kSegmentHeaderBytes &&
        pread(fd, &header, sizeof header, 0) == static_cast<ssize_t>(sizeof header) &&
        OwnHeader(header, static_cast<std::size_t>(info.st_size))) {
      bool holder_lives = false;
      for (const Holder& holder : header.holders) {
        if (holder.process != 0 && ProcessLives(holder.process, holder.start_time)) holder_lives = true;
      }
      if (!holder_lives) shm_unlink(system_name.c_str());
    }
    close(fd);
  }
  closedir(folder);
}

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
    segment->mapped_bytes_ = kSegmentHeaderBytes + payload_bytes;
    segment->base_ = MapView(kind, segment->mapped_bytes_, MAP_SHARED | MAP_ANONYMOUS, -1);
    if (segment->base_ == MAP_FAILED) {
      segment->base_ = nullptr;
      return Failed(errno);
    }
    segment->payload_ = static_cast<char*>(segment->base_) + kSegmentHeaderBytes;
    segment->payload_bytes_ = payload_bytes;
    auto& header = *static_cast<SegmentHeader*>(segment->base_);
    header.magic = kSegmentMagic;
    header.payload_bytes = payload_bytes;
    if (init) init(segment->payload_);
    return segment;
  }

  segment->shm_name_ = SystemObjectName(kind, name, NAME_MAX);
  SweepEndedObjectsOnce(ObjectNamespace());
  const ProcessIdentity self = OwnProcess();
  segment->owner_ = self.process;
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
    if (!creating) {
      // An object whose holders all ended (killed, crashed: their handles
      // were never closed) is gone, as on Windows: its name is taken away
      // and the object made anew, so that nothing of the dead holders'
      // reaches the next one. So is anything under the name that is no
      // object of this scheme. Whoever opened it meanwhile finds its name
      // taken away and starts again.
      const auto size = static_cast<std::size_t>(info.st_size);
      bool gone = size < kSegmentHeaderBytes;
      if (!gone) {
        void* base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (base == MAP_FAILED) return Failed(errno);  // no judgement without the header
        auto& header = *static_cast<SegmentHeader*>(base);
        gone = !OwnHeader(header, size);
        if (!gone) {
          DropEndedHolders(header);
          gone = !AnyHolder(header);
        }
        munmap(base, size);
      }
      if (gone) {
        shm_unlink(segment->shm_name_.c_str());
        close(fd);
        segment->fd_ = -1;
        if (mode == Mode::kOpenExisting) {
          SetLastError(kErrorFileNotFound);
          return nullptr;
        }
        continue;
      }
    }
    // A creation that fails takes the name away again, so no half-made object stays.
    const auto fail = [&](int error_number) {
      if (creating) shm_unlink(segment->shm_name_.c_str());
      return Failed(error_number);
    };
    if (creating) {
      // Everyone may use the object, as the suite's shared security grants.
      (void)fchmod(fd, 0666);
      if (ftruncate(fd, static_cast<off_t>(kSegmentHeaderBytes + payload_bytes)) != 0) return fail(errno);
      info.st_size = static_cast<off_t>(kSegmentHeaderBytes + payload_bytes);
    }
    segment->mapped_bytes_ = static_cast<std::size_t>(info.st_size);
    void* base = MapView(kind, segment->mapped_bytes_, MAP_SHARED, fd);
    if (base == MAP_FAILED) return fail(errno);
    segment->base_ = base;
    auto& header = *static_cast<SegmentHeader*>(base);
    segment->payload_ = static_cast<char*>(base) + kSegmentHeaderBytes;
    if (creating) {
      header.magic = kSegmentMagic;
      header.payload_bytes = payload_bytes;
      if (init) init(segment->payload_);
    }
    // Every slot held by a living process: no handle more.
    if (!AddHandle(header, self)) {
      munmap(base, segment->mapped_bytes_);
      segment->base_ = nullptr;
      if (creating) shm_unlink(segment->shm_name_.c_str());
      SetLastError(kErrorTooManyOpenFiles);
      return nullptr;
    }
    if (!creating && existed != nullptr) *existed = true;
    segment->payload_bytes_ = header.payload_bytes;
    flock(fd, LOCK_UN);
    return segment;
  }
}

// A child of fork has a copy of its parent's handle, which the parent
// counts: its end leaves the count as it is.
ObjectSegment::~ObjectSegment() {
  if (fd_ >= 0 && getpid() == owner_) {
    while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
    auto* header = static_cast<SegmentHeader*>(base_);
    if (header != nullptr && header->magic == kSegmentMagic) {
      if (Holder* own = OwnSlot(*header, OwnProcess()); own != nullptr && --own->handles == 0) *own = {};
      // The last living holder's close: holders that ended without theirs count no more.
      if (AnyHolder(*header)) DropEndedHolders(*header);
      if (!AnyHolder(*header)) shm_unlink(shm_name_.c_str());
    }
  }
  // Unlocked explicitly: a mapping kept past the handle keeps the open file,
  // and with it the lock, alive after close.
  if (fd_ >= 0) flock(fd_, LOCK_UN);
  if (base_ != nullptr && !keep_mapped_) munmap(base_, mapped_bytes_);
  if (fd_ >= 0) close(fd_);
}

}  // namespace objects
}  // namespace platform
