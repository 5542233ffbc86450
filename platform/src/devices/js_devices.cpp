// The Linux joystick devices: a joystick's device is opened on first use and
// read without waiting; the js_event records that came since the last call
// bring its position up to date. The kernel sends the state of every axis and
// button first, marked JS_EVENT_INIT.
#include "devices/js_devices.h"

#include <fcntl.h>
#include <linux/joystick.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "devices/js_events.h"

namespace platform {
namespace {

// A node that answers no joystick ioctl (a fake device) counts as a stick
// with two axes and four buttons.
constexpr uint8_t kAssumedAxes = 2;
constexpr uint8_t kAssumedButtons = 4;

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
    JsEventDecoder decoder;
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
      device.decoder.Feed(buffer, static_cast<std::size_t>(got), device.position);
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
