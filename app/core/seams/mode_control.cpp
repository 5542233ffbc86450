// The installed machine modes.
#include "core/seams/mode_control.h"

#include "core/seams/seam.h"

// Holds the requests and key states shared with the machine modes, and the seam through which the
// modes are called.
uint8_t gSoftLimitsActive = 0;
int32_t gPositionCheckMode = 0;
int32_t gSpecialRequest = 0;
uint8_t gAltHeld = 0;
uint8_t gShiftHeld = 0;
uint8_t gExtendedView = 0;

namespace {

TSeam<TModeControl>& Seam() {
  static TSeam<TModeControl> seam;
  return seam;
}

}  // namespace

TModeControl& ModeControl() { return Seam().Get(); }
void SetModeControl(TModeControl* control) {
  Seam().Install(control);
  // Installing modes keeps the requests already set; only removing them with nullptr clears all
  // six variables.
  if (control != nullptr) return;
  gSoftLimitsActive = gAltHeld = gShiftHeld = gExtendedView = 0;
  gPositionCheckMode = gSpecialRequest = 0;
}
