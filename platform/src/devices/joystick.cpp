// The joystick service in use, the device paths, and the scripted joysticks.
#include "platform/joystick.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>

#include "devices/js_devices.h"

namespace platform {
namespace {

// Chooses the joystick service and each id's device path, and offers joysticks whose state is set
// by calls. Joysticks gives the installed service, or JoystickDevices when there is none.
// ScriptedJoysticks is driven by PlugIn, Move and Unplug and read through GetCaps and GetPosition.
std::atomic<JoystickService*> g_installed_service{nullptr};
std::mutex g_path_mutex;
std::map<uint32_t, std::string> g_mapped_paths;

}  // namespace

JoystickService& Joysticks() {
  JoystickService* installed = g_installed_service.load(std::memory_order_acquire);
  return installed != nullptr ? *installed : JoystickDevices();
}

// The release pairs with the acquire in Joysticks, so a thread that sees the pointer also sees the
// service fully built.
void SetJoystickService(JoystickService* service) { g_installed_service.store(service, std::memory_order_release); }

std::string JoystickDevicePath(uint32_t id) {
  {
    std::lock_guard lock(g_path_mutex);
    if (auto mapped = g_mapped_paths.find(id); mapped != g_mapped_paths.end()) return mapped->second;
  }
  // A mapping comes first, then the variable, then the default node. The variable counts from 1
  // and the node from 0: id 0 reads TORVIK_JOYSTICK1, then falls back to /dev/input/js0.
  const std::string variable = "TORVIK_JOYSTICK" + std::to_string(id + 1);
  if (const char* fromEnvironment = std::getenv(variable.c_str()); fromEnvironment != nullptr && *fromEnvironment != '\0') {
    return fromEnvironment;
  }
  return "/dev/input/js" + std::to_string(id);
}

// An empty path removes the mapping.
void MapJoystickDevice(uint32_t id, const std::string& devicePath) {
  std::lock_guard lock(g_path_mutex);
  if (devicePath.empty()) {
    g_mapped_paths.erase(id);
  } else {
    g_mapped_paths[id] = devicePath;
  }
}

uint32_t ScriptedJoysticks::DeviceCount() {
  uint32_t count = 0;
  for (const Device& device : devices_) count += device.plugged ? 1 : 0;
  return count;
}

uint32_t ScriptedJoysticks::GetCaps(uint32_t id, JoystickCaps& caps) {
  if (id >= kJoystickIds) return kJoyBadDeviceId;
  if (!devices_[id].plugged) return kJoyUnplugged;
  caps = devices_[id].caps;
  return kJoyNoError;
}

uint32_t ScriptedJoysticks::GetPosition(uint32_t id, JoystickPosition& position) {
  // Counted before the checks, so failed reads count too.
  ++positionReads_;
  if (id >= kJoystickIds) return kJoyBadDeviceId;
  if (!devices_[id].plugged) return kJoyUnplugged;
  position = devices_[id].position;
  return kJoyNoError;
}

void ScriptedJoysticks::PlugIn(uint32_t id, const JoystickCaps& caps) {
  if (id >= kJoystickIds) return;
  devices_[id].plugged = true;
  devices_[id].caps = caps;
}

void ScriptedJoysticks::Unplug(uint32_t id) {
  // Caps and position stay; PlugIn replaces only the caps, so the old position shows again.
  if (id < kJoystickIds) devices_[id].plugged = false;
}

// Also works while unplugged; z is left alone.
void ScriptedJoysticks::Move(uint32_t id, uint32_t x, uint32_t y, uint32_t buttons) {
  if (id >= kJoystickIds) return;
  devices_[id].position.x = x;
  devices_[id].position.y = y;
  devices_[id].position.buttons = buttons;
}

int32_t ScriptedJoysticks::PositionReads() const { return positionReads_; }

}  // namespace platform
