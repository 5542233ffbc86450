// The js_event records of a Linux joystick device turned into the position
// record of the Windows joystick calls: axes 0, 1, 2 (-32767..32767) to X, Y,
// Z (0..65535), buttons 0..3 to the bits 1, 2, 4 and 8.
#pragma once

#include <cstddef>
#include <string>

#include "platform/joystick.h"

namespace platform {

class JsEventDecoder {
 public:
  // Takes the bytes read from the device; each whole record updates the
  // position, the rest of a record waits for the next bytes.
  void Feed(const char* bytes, std::size_t size, JoystickPosition& position);

 private:
  std::string partial_;
};

}  // namespace platform
