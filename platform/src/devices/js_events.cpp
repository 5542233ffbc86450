// The js_event records.
#include "devices/js_events.h"

#include <linux/joystick.h>

#include <algorithm>
#include <cstdint>

namespace platform {
namespace {

// Turns js_event bytes into a joystick position. Feed appends the new bytes to partial_, applies
// the whole records in order and keeps the remainder, so a read may end in the middle of a record.
constexpr int64_t kDeviceAxisLimit = 32767;
constexpr int64_t kWindowsAxisMax = 65535;
// JOYINFO knows the first four buttons.
constexpr uint8_t kButtonsReported = 4;

uint32_t WindowsAxis(int16_t value) {
  // Without the clamp, -32768 would give a negative sum. -32767 becomes 0, 0 becomes 32767
  // (rounded down) and 32767 becomes 65535; the product exceeds 32 signed bits, hence int64_t.
  const int64_t clamped = std::clamp<int64_t>(value, -kDeviceAxisLimit, kDeviceAxisLimit);
  return static_cast<uint32_t>((clamped + kDeviceAxisLimit) * kWindowsAxisMax / (2 * kDeviceAxisLimit));
}

void Apply(JoystickPosition& position, const js_event& event) {
  // With JS_EVENT_INIT masked off, initial states are applied like later changes.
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

}  // namespace

void JsEventDecoder::Feed(const char* bytes, std::size_t size, JoystickPosition& position) {
  partial_.append(bytes, size);
  std::size_t used = 0;
  for (; partial_.size() - used >= sizeof(js_event); used += sizeof(js_event)) {
    js_event event{};
    // Copied out because a record's offset in the string need not be aligned for js_event.
    partial_.copy(reinterpret_cast<char*>(&event), sizeof event, used);
    Apply(position, event);
  }
  partial_.erase(0, used);
}

}  // namespace platform
