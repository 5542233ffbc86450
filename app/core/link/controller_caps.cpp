// Storage of the controller's capabilities and the shared machine status.
#include "core/link/controller_caps.h"

// Holds the shared variables that describe the controller and machine, and puts them back to their
// starting values on request. The initializers here and the assignments in the reset are two
// separate lists that agree value for value, so a default changed in one must be changed in the
// other.
int32_t gControllerVersion = 0;
int32_t gControllerNumber = 0;
uint8_t gHas4thAxis = 0;
uint8_t gToolChangerPresent = 1;
uint8_t gToolSensorAvailable = 0;
uint8_t gProbeAvailable = 0;
uint8_t gTangentialKnife = 0;
uint8_t gRotaryEngraving = 0;
uint8_t gDoubleHead = 0;
uint8_t gHasReferenceSwitches = 0;
uint8_t gMacrosAvailable = 1;
uint8_t gKeypadActive = 0;
int32_t gExtMessagesEnabled = 0;
uint8_t gClampSensorAssigned = 0;
uint8_t gInput220Assigned = 0;
uint8_t gHas4thAxisReference = 0;
uint8_t gHoodInputAssigned = 0;
uint8_t gOutput218Assigned = 0;
uint8_t gAnalogSpindleAvailable = 0;
uint8_t gChangerUsesFourthAxis = 0;
uint8_t gPathFactorAvailable = 0;
// One element more than there are slots, so slot numbers 1 to 10 index it directly.
int32_t gSlotHasSensor[kChangerSlotCount + 1] = {};
int32_t gParamSetOrigin = 0;
uint8_t gParamsOnController = 0;
int32_t gFeedOverride = 100;
int32_t gSpindleOverride = 100;
uint8_t gHomingCompleted = 0;
uint8_t gToolClamped = 0;
int32_t gActiveTool = 0;
int32_t gDisplayedTool = 0;
uint8_t gSpindleOn = 0;
uint8_t gCoolantOn = 0;

// Assigns plain variables only and sends nothing to the controller. A variable added above but
// left out here would carry the previous controller's value past a reset.
void ResetControllerCaps() {
  gControllerVersion = 0;
  gControllerNumber = 0;
  gHas4thAxis = gToolSensorAvailable = gProbeAvailable = 0;
  gTangentialKnife = gRotaryEngraving = gDoubleHead = gHasReferenceSwitches = 0;
  gToolChangerPresent = gMacrosAvailable = 1;
  gKeypadActive = 0;
  gExtMessagesEnabled = 0;
  gClampSensorAssigned = gInput220Assigned = gHas4thAxisReference = gHoodInputAssigned = 0;
  gOutput218Assigned = gAnalogSpindleAvailable = gChangerUsesFourthAxis = gPathFactorAvailable = 0;
  // Runs over all 11 elements, the unused index 0 included.
  for (int32_t& slot : gSlotHasSensor) slot = 0;
  gParamSetOrigin = 0;
  gParamsOnController = 0;
  gFeedOverride = gSpindleOverride = 100;
  gHomingCompleted = 0;
  gToolClamped = 0;
  gActiveTool = gDisplayedTool = 0;
  gSpindleOn = gCoolantOn = 0;
}
