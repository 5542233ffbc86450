// Fuzz target of the joystick device's records: any bytes, fed in pieces of
// any size, must be taken without a fault and leave a position in range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "devices/js_events.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::JsEventDecoder decoder;
  platform::JoystickPosition position;
  // The first byte chooses the size of the pieces, as reads from a pipe vary.
  const std::size_t piece = size > 0 ? data[0] % 16 + 1 : 1;
  for (std::size_t at = size > 0 ? 1 : 0; at < size; at += piece) {
    const std::size_t length = size - at < piece ? size - at : piece;
    decoder.Feed(reinterpret_cast<const char*>(data + at), length, position);
  }
  if (position.x > 65535 || position.y > 65535 || position.z > 65535 || position.buttons > 15) std::abort();
  return 0;
}
