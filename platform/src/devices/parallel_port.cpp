// Parallel ports on Linux ppdev: the port is claimed exclusively and each
// register access is one ioctl.
#include "platform/parallel_port.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

class PpdevPort final : public ParallelPort {
 public:
  explicit PpdevPort(int fd) : fd_(fd) {}
  ~PpdevPort() override {
    (void)ioctl(fd_, PPRELEASE);
    close(fd_);
  }
  PpdevPort(const PpdevPort&) = delete;
  PpdevPort& operator=(const PpdevPort&) = delete;

  uint8_t ReadData() override { return read(PPRDATA); }
  uint8_t ReadStatus() override { return read(PPRSTATUS); }
  uint8_t ReadControl() override { return read(PPRCONTROL); }
  int WriteData(uint8_t value) override { return write(PPWDATA, value); }
  int WriteControl(uint8_t value) override { return write(PPWCONTROL, value); }

 private:
  // A port that stopped answering reads as an empty bus.
  uint8_t read(unsigned long request) {
    unsigned char value = 0xFF;
    if (ioctl(fd_, request, &value) != 0) return 0xFF;
    return value;
  }
  int write(unsigned long request, uint8_t value) {
    unsigned char byte = value;
    return ioctl(fd_, request, &byte) == 0 ? 0 : errno;
  }

  int fd_;
};

std::string Reason(const std::string& devicePath, const char* step, int error) {
  return "parallel port " + devicePath + ": " + step + ": " + std::strerror(error);
}

std::unique_ptr<ParallelPort> OpenPpdev(const std::string& devicePath, std::string& error) {
  const int fd = open(devicePath.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    error = Reason(devicePath, "cannot open", errno);
    return nullptr;
  }
  // Exclusive before the claim: no other driver of the host shares the port.
  if (ioctl(fd, PPEXCL) != 0 || ioctl(fd, PPCLAIM) != 0) {
    const int reason = errno;
    close(fd);
    error = Reason(devicePath, reason == ENOTTY ? "not a parallel port device" : "cannot claim", reason);
    return nullptr;
  }
  int forward = 0;  // the data lines are outputs, as the controller uses them
  (void)ioctl(fd, PPDATADIR, &forward);
  return std::make_unique<PpdevPort>(fd);
}

std::atomic<ParallelPortOpener> g_opener{nullptr};

}  // namespace

std::unique_ptr<ParallelPort> OpenParallelPort(const std::string& devicePath, std::string& error) {
  const ParallelPortOpener opener = g_opener.load();
  return opener != nullptr ? opener(devicePath, error) : OpenPpdev(devicePath, error);
}

void SetParallelPortOpener(ParallelPortOpener opener) { g_opener = opener; }

std::string ParallelPortFromEnvironment() {
  const char* path = std::getenv("TORVIK_PARPORT");
  return path != nullptr ? path : "";
}

}  // namespace platform
