// The best-effort stop of the controller's motion.
#include "core/link/motion_stop.h"

#include <string>

#include "core/link/serial_link.h"

// True tells only that the port was open, not that the controller took the lines.
bool StopWhateverMoves(TMotionStopLines lines) {
  TSerial* link = Link();
  if (link == nullptr || !link->IsOpen()) return false;
  SendCommand(link, "@B\r");
  if (lines == TMotionStopLines::ZeroSpeeds) {
    for (const char* zero : {"!X0\r", "!Y0\r", "!Z0\r"}) SendCommand(link, zero);
  }
  return true;
}

bool SwitchOutputOffAtOnce(int32_t output) {
  TSerial* link = Link();
  if (link == nullptr || !link->IsOpen()) return false;
  // Output 242 goes out as "@Q242,0" and a CR; what SendCommand makes of it is not looked at.
  SendCommand(link, ("@Q" + std::to_string(output) + ",0\r").c_str());
  return true;
}
