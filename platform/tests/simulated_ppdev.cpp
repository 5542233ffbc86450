// The simulated ppdev device: this program's ioctl.
#include "simulated_ppdev.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <fstream>

namespace platform::test {
namespace {

// Offsets of the device file.
constexpr off_t kData = 0;
constexpr off_t kStatus = 1;
constexpr off_t kControl = 2;
constexpr off_t kClaimed = 3;
constexpr int kFileBytes = 4;

std::atomic<dev_t> g_device{0};
std::atomic<ino_t> g_inode{0};
std::atomic<PpdevRequestHook> g_hook{nullptr};

bool IsSimulatedPort(int fd) {
  if (g_inode.load() == 0) return false;
  struct stat status{};
  return fstat(fd, &status) == 0 && status.st_ino == g_inode.load() && status.st_dev == g_device.load();
}

// By system call, not through the C library's pread and pwrite: those are
// cancellation points, and ioctl, which they stand in for, is none (a
// thread cancelled inside a register access would unwind where the real
// port never lets it).
int PutByte(int fd, off_t offset, const void* byte) { return syscall(SYS_pwrite64, fd, byte, 1, offset) == 1 ? 0 : -1; }
int GetByte(int fd, off_t offset, void* byte) { return syscall(SYS_pread64, fd, byte, 1, offset) == 1 ? 0 : -1; }

int Answer(int fd, unsigned long request, void* argument) {
  static const unsigned char kClaim = 1;
  static const unsigned char kRelease = 0;
  switch (request) {
    case PPEXCL:
    case PPDATADIR: return 0;
    case PPCLAIM: return PutByte(fd, kClaimed, &kClaim);
    case PPRELEASE: return PutByte(fd, kClaimed, &kRelease);
    case PPWDATA: return PutByte(fd, kData, argument);
    case PPWCONTROL: return PutByte(fd, kControl, argument);
    case PPRDATA: return GetByte(fd, kData, argument);
    case PPRSTATUS: return GetByte(fd, kStatus, argument);
    case PPRCONTROL: return GetByte(fd, kControl, argument);
    default: errno = ENOTTY; return -1;
  }
}

}  // namespace

void UseSimulatedPpdev(const std::string& path) {
  struct stat status{};
  if (stat(path.c_str(), &status) != 0) return;
  g_device = status.st_dev;
  g_inode = status.st_ino;
}

void CreateSimulatedPpdev(const std::string& path) {
  const unsigned char registers[kFileBytes] = {0, 0x7F, 0, 0};
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(registers), kFileBytes);
  UseSimulatedPpdev(path);
}

PpdevRegisters ReadSimulatedPpdev(const std::string& path) {
  unsigned char registers[kFileBytes] = {};
  std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(registers), kFileBytes);
  return {registers[kData], registers[kStatus], registers[kControl], registers[kClaimed] != 0};
}

void SetSimulatedPpdevHook(PpdevRequestHook hook) { g_hook = hook; }

void SetSimulatedPpdevStatus(const std::string& path, uint8_t status) {
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return;
  PutByte(fd, kStatus, &status);
  close(fd);
}

}  // namespace platform::test

// Every ioctl of the program comes here: the simulated port's from its
// file, any other from the system.
extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
  va_list arguments;
  va_start(arguments, request);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  if (platform::test::IsSimulatedPort(fd)) {
    if (const platform::test::PpdevRequestHook hook = platform::test::g_hook.load()) hook(fd, request, argument);
    return platform::test::Answer(fd, request, argument);
  }
  return static_cast<int>(syscall(SYS_ioctl, fd, request, argument));
}
