// Storage of the controller's capabilities and the shared machine status.
#include "controller_caps.h"

// Holds what is known about the connected controller and the machine as plain globals, which other
// code reads and writes directly. They start at zero, meaning unknown, absent or none, and
// ResetControllerCaps brings them back to that state.
int32_t gControllerVersion = 0;
uint8_t gHas4thAxis = 0;
uint8_t gToolChangerPresent = 0;
uint8_t gToolSensorAvailable = 0;
uint8_t gProbeAvailable = 0;
uint8_t gTangentialKnife = 0;
uint8_t gRotaryEngraving = 0;
uint8_t gDoubleHead = 0;
uint8_t gHasReferenceSwitches = 0;
uint8_t gMacrosAvailable = 0;
uint8_t gKeypadActive = 0;
int32_t gExtMessagesEnabled = 0;
uint8_t gHomingCompleted = 0;
uint8_t gToolClamped = 0;
int32_t gActiveTool = 0;
int32_t gDisplayedTool = 0;

// Covers each variable defined above; one added there needs its line here, or it would keep its
// value across a reset.
void ResetControllerCaps() {
  gControllerVersion = 0;
  gHas4thAxis = gToolChangerPresent = gToolSensorAvailable = gProbeAvailable = 0;
  gTangentialKnife = gRotaryEngraving = gDoubleHead = gHasReferenceSwitches = 0;
  gMacrosAvailable = gKeypadActive = 0;
  gExtMessagesEnabled = 0;
  gHomingCompleted = 0;
  gToolClamped = 0;
  gActiveTool = gDisplayedTool = 0;
}
