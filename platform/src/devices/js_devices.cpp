// The Linux joystick devices: a joystick's device is opened on first use and
// read without waiting; the js_event records that came since the last call
// bring its position up to date. The kernel sends the state of every axis and
// button first, marked JS_EVENT_INIT.
#include "devices/js_devices.h"

#include <fcntl.h>
#include <linux/joystick.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

namespace platform {
namespace {

// The device reports axes in -32767..32767; the Windows calls in 0..65535.
constexpr int32_t kDeviceAxisLimit = 32767;
constexpr int64_t kWindowsAxisMax = 65535;
// JOYINFO knows the first four buttons.
constexpr uint8_t kButtonsReported = 4;
// A node that answers no joystick ioctl (a fake device) counts as a stick
// with two axes and four buttons.
constexpr uint8_t kAssumedAxes = 2;
constexpr uint8_t kAssumedButtons = 4;

uint32_t WindowsAxis(int16_t value) {
  const int64_t clamped = std::clamp<int64_t>(value, -kDeviceAxisLimit, kDeviceAxisLimit);
  return static_cast<uint32_t>((clamped + kDeviceAxisLimit) * kWindowsAxisMax / (2 * kDeviceAxisLimit));
}

class JsDevices final : public JoystickService {
 public:
  uint32_t DeviceCount() override {
    uint32_t count = 0;
    for (uint32_t id = 0; id < kJoystickIds; ++id) count += access(JoystickDevicePath(id).c_str(), F_OK) == 0 ? 1 : 0;
    return count;
  }

  uint32_t GetCaps(uint32_t id, JoystickCaps& caps) override {
    std::lock_guard lock(mutex_);
    if (id >= kJoystickIds) return kJoyBadDeviceId;
    Device& device = devices_[id];
    if (!Open(device, id)) return kJoyUnplugged;
    caps = device.caps;
    return kJoyNoError;
  }

  uint32_t GetPosition(uint32_t id, JoystickPosition& position) override {
    std::lock_guard lock(mutex_);
    if (id >= kJoystickIds) return kJoyBadDeviceId;
    Device& device = devices_[id];
    if (!Open(device, id) || !ReadEvents(device)) return kJoyUnplugged;
    position = device.position;
    return kJoyNoError;
  }

 private:
  struct Device {
    int fd = -1;
    std::string path;
    JoystickCaps caps;
    JoystickPosition position;
    // Bytes of a record not complete yet (a pipe may deliver part of one).
    std::string partial;
  };

  static void Close(Device& device) {
    if (device.fd >= 0) close(device.fd);
    device = Device{};
  }

  // Opens the id's device unless it is open already (a device whose path
  // changed is opened anew).
  static bool Open(Device& device, uint32_t id) {
    const std::string path = JoystickDevicePath(id);
    if (device.fd >= 0 && device.path == path) return true;
    Close(device);
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    device.fd = fd;
    device.path = path;
    uint8_t axes = 0;
    uint8_t buttons = 0;
    char name[128] = {};
    const bool joystick = ioctl(fd, JSIOCGAXES, &axes) == 0 && ioctl(fd, JSIOCGBUTTONS, &buttons) == 0;
    device.caps.axes = joystick ? axes : kAssumedAxes;
    device.caps.buttons = joystick ? buttons : kAssumedButtons;
    device.caps.name = joystick && ioctl(fd, JSIOCGNAME(sizeof name - 1), name) >= 0 ? name : path;
    return true;
  }

  static void Apply(JoystickPosition& position, const js_event& event) {
    switch (event.type & ~JS_EVENT_INIT) {
      case JS_EVENT_AXIS:
        if (event.number == 0) position.x = WindowsAxis(event.value);
        if (event.number == 1) position.y = WindowsAxis(event.value);
        if (event.number == 2) position.z = WindowsAxis(event.value);
        return;
      case JS_EVENT_BUTTON:
        if (event.number < kButtonsReported) {
          const uint32_t bit = 1u << event.number;
          position.buttons = event.value != 0 ? (position.buttons | bit) : (position.buttons & ~bit);
        }
        return;
      default:
        return;
    }
  }

  // Takes every record that waits; false when the device is gone (it is
  // closed, and the next call tries to open it again).
  static bool ReadEvents(Device& device) {
    char buffer[64 * sizeof(js_event)];
    for (;;) {
      const ssize_t got = read(device.fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
      if (got < 0) {
        Close(device);
        return false;
      }
      // End of a file, or a pipe without a writer: nothing more for now.
      if (got == 0) return true;
      device.partial.append(buffer, static_cast<std::size_t>(got));
      std::size_t used = 0;
      for (; device.partial.size() - used >= sizeof(js_event); used += sizeof(js_event)) {
        js_event event{};
        device.partial.copy(reinterpret_cast<char*>(&event), sizeof event, used);
        Apply(device.position, event);
      }
      device.partial.erase(0, used);
    }
  }

  std::mutex mutex_;
  Device devices_[kJoystickIds];
};

}  // namespace

JoystickService& JoystickDevices() {
  static JsDevices devices;
  return devices;
}

}  // namespace platform
