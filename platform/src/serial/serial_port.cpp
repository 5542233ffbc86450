// COM ports on termios devices: raw 8N1, exclusive, never blocking.
#include "platform/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>

namespace platform {
namespace {

// A write that the driver refuses for this long is given up: the other end
// does not read, and the caller must not hang on it.
constexpr std::chrono::milliseconds kWriteStallLimit_ms{1000};

std::mutex g_com_map_mutex;
std::map<int32_t, std::string> g_com_map;

// "COM<n>" (any case, n >= 1) to n.
std::optional<int32_t> ParseComNumber(std::string_view name) {
  if (name.size() < 4) return std::nullopt;
  for (std::size_t i = 0; i < 3; ++i) {
    const char c = name[i];
    const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    if (upper != "COM"[i]) return std::nullopt;
  }
  const std::string_view digits = name.substr(3);
  if (digits.front() < '1' || digits.front() > '9') return std::nullopt;
  int32_t number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

std::optional<speed_t> SpeedOfBaudRate(int32_t baud_rate) {
  switch (baud_rate) {
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return std::nullopt;
  }
}

// Raw bytes, 8 data bits, no parity, one stop bit, no flow control of any
// kind, modem lines ignored, reads that return at once.
bool ConfigureRaw8N1(int fd, speed_t speed) {
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) return false;
  cfmakeraw(&settings);
  settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  settings.c_cflag |= CS8 | CLOCAL | CREAD;
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  if (cfsetispeed(&settings, speed) != 0 || cfsetospeed(&settings, speed) != 0) return false;
  return tcsetattr(fd, TCSANOW, &settings) == 0;
}

// The errors of a terminal whose device went away: a hung-up tty (a USB
// adapter unplugged, a pty whose master closed) answers EIO, a removed
// device ENXIO or ENODEV. Others (EAGAIN, EINTR) belong to a device present.
bool IsGoneDeviceError(int error) { return error == EIO || error == ENXIO || error == ENODEV; }

class TermiosSerialPort final : public SerialPort {
 public:
  ~TermiosSerialPort() override { Close(); }

  bool Open(std::string_view portName, int32_t baudRate) override {
    Close();
    const auto number = ParseComNumber(portName);
    const auto speed = SpeedOfBaudRate(baudRate);
    if (!number || !speed) return false;

    const std::string device = ComDevicePath(*number);
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    // TIOCEXCL keeps other programs out but does not stop a privileged one;
    // the lock also stops a second port of this or another suite program.
    const bool ready = ioctl(fd, TIOCEXCL) == 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                       ConfigureRaw8N1(fd, *speed);
    if (!ready) {
      ::close(fd);
      return false;
    }
    fd_ = fd;
    return true;
  }

  bool Close() override {
    gone_ = false;
    if (fd_ < 0) return false;
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

  bool IsOpen() const override { return fd_ >= 0; }

  bool Write(const void* data, std::size_t size) override {
    if (fd_ < 0 || (data == nullptr && size > 0)) return false;
    const auto* next = static_cast<const uint8_t*>(data);
    std::size_t left = size;
    auto stall_deadline = std::chrono::steady_clock::now() + kWriteStallLimit_ms;
    while (left > 0) {
      const ssize_t written = ::write(fd_, next, left);
      if (written > 0) {
        next += written;
        left -= static_cast<std::size_t>(written);
        stall_deadline = std::chrono::steady_clock::now() + kWriteStallLimit_ms;
        continue;
      }
      if (written < 0 && errno == EINTR) continue;
      if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        NoteError(errno);
        return false;
      }
      if (!WaitWritable(stall_deadline)) return false;
    }
    return true;
  }

  int32_t BytesWaiting() override {
    if (fd_ < 0) return -1;
    int count = 0;
    if (ioctl(fd_, FIONREAD, &count) != 0) {
      NoteError(errno);
      return -1;
    }
    return static_cast<int32_t>(count);
  }

  bool ReadByte(uint8_t& byte) override {
    if (fd_ < 0) return false;
    for (;;) {
      const ssize_t got = ::read(fd_, &byte, 1);
      if (got == 1) return true;
      if (got < 0 && errno == EINTR) continue;
      // A raw tty that returns at once reads 0 bytes when none waits, and a
      // hung-up one always: the hang-up tells them apart.
      if (got == 0 && HungUp()) gone_ = true;
      if (got < 0) NoteError(errno);
      return false;
    }
  }

  bool DeviceGone() const override { return gone_; }

 private:
  // False when the deadline passed or the device reports an error.
  bool WaitWritable(std::chrono::steady_clock::time_point deadline) {
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd watch{fd_, POLLOUT, 0};
      const int ready = ::poll(&watch, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return false;
      // POLLERR or POLLHUP: the next write reports the failure (a hung-up
      // tty's write answers EIO: the device is gone).
      return true;
    }
  }

  void NoteError(int error) {
    if (IsGoneDeviceError(error)) gone_ = true;
  }

  // The device hung up (POLLHUP, reported whatever is asked for).
  bool HungUp() const {
    pollfd watch{fd_, 0, 0};
    return ::poll(&watch, 1, 0) > 0 && (watch.revents & POLLHUP) != 0;
  }

  int fd_ = -1;
  bool gone_ = false;
};

}  // namespace

namespace {
SerialPortFactory gSerialPortFactory = nullptr;
}  // namespace

std::unique_ptr<SerialPort> CreateSerialPort() {
  if (gSerialPortFactory != nullptr) return gSerialPortFactory();
  return std::make_unique<TermiosSerialPort>();
}

void SetSerialPortFactory(SerialPortFactory factory) { gSerialPortFactory = factory; }

std::string ComDevicePath(int32_t comNumber) {
  if (comNumber < 1) return {};
  {
    std::lock_guard lock(g_com_map_mutex);
    const auto mapped = g_com_map.find(comNumber);
    if (mapped != g_com_map.end()) return mapped->second;
  }
  const std::string variable = "TORVIK_COM" + std::to_string(comNumber);
  if (const char* from_environment = std::getenv(variable.c_str());
      from_environment != nullptr && *from_environment != '\0') {
    return from_environment;
  }
  return "/dev/ttyS" + std::to_string(comNumber - 1);
}

void MapComPort(int32_t comNumber, const std::string& devicePath) {
  std::lock_guard lock(g_com_map_mutex);
  if (devicePath.empty()) {
    g_com_map.erase(comNumber);
  } else {
    g_com_map[comNumber] = devicePath;
  }
}

}  // namespace platform
