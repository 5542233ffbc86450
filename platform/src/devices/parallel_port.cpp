// Parallel ports on Linux ppdev: the port is claimed exclusively and each
// register access is one ioctl; the bytes for a fatal end are written by
// the fatal end's handler. A child of fork holds none of the port.
#include "platform/parallel_port.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/fatal_end.h"
#include "process/fork_children.h"

namespace platform {
namespace {

class PpdevPort final : public ParallelPort {
 public:
  explicit PpdevPort(int fd) : fd_(fd), owner_(getpid()) {}
  // A child of fork's copy is its parent's port, which may still run the
  // machine, and its descriptor was closed as the child began.
  ~PpdevPort() override {
    if (getpid() != owner_) return;
    RemoveFatalEndWrite(fatal_end_slot_);
    process::ForgetInForkChildren(fd_);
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
  void SetBytesAtFatalEnd(std::optional<uint8_t> data, std::optional<uint8_t> control) override {
    fatal_data_ = data ? *data : kNoByte;
    fatal_control_ = control ? *control : kNoByte;
    if (fatal_end_slot_ < 0) fatal_end_slot_ = AddFatalEndWrite(&WriteAtFatalEnd, this);
  }
  int WriteBytesAtFatalEndNow() override { return WriteFatalBytes(*this); }

 private:
  static constexpr int kNoByte = -1;

  // Also in a signal's handler: ioctl only, and errno.
  static int WriteFatalBytes(const PpdevPort& port) {
    int error = 0;
    for (const auto& [request, byte] : {std::pair{PPWDATA, port.fatal_data_.load()},
                                        std::pair{PPWCONTROL, port.fatal_control_.load()}}) {
      unsigned char value = static_cast<unsigned char>(byte);
      if (byte != kNoByte && ioctl(port.fd_, request, &value) != 0 && error == 0) error = errno;
    }
    return error;
  }
  static void WriteAtFatalEnd(void* context) { WriteFatalBytes(*static_cast<const PpdevPort*>(context)); }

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
  const pid_t owner_;
  std::atomic<int> fatal_data_{kNoByte};
  std::atomic<int> fatal_control_{kNoByte};
  int fatal_end_slot_ = -1;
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
  process::CloseInForkChildren(fd);
  // Exclusive before the claim: no other driver of the host shares the port.
  if (ioctl(fd, PPEXCL) != 0 || ioctl(fd, PPCLAIM) != 0) {
    const int reason = errno;
    process::ForgetInForkChildren(fd);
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
