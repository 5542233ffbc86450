// What the connected controller is and can do, learned by the connect sequence
// and read everywhere else. Also the machine status shared by all subsystems.
#pragma once

#include <cstdint>

// Controller firmware version: major * 10000 + minor * 100 + patch; 0 = unknown.
extern int32_t gControllerVersion;
// Number the controller reports for itself ("@V4"); names the registry subkey
// of the last tool and positions.
extern int32_t gControllerNumber;

// Capability flags, set by the connect sequence. gToolChangerPresent and
// gMacrosAvailable start set and are only ever cleared by it.
extern uint8_t gHas4thAxis;
extern uint8_t gToolChangerPresent;
extern uint8_t gToolSensorAvailable;
extern uint8_t gProbeAvailable;
extern uint8_t gTangentialKnife;
extern uint8_t gRotaryEngraving;
extern uint8_t gDoubleHead;
extern uint8_t gHasReferenceSwitches;
extern uint8_t gMacrosAvailable;
extern uint8_t gKeypadActive;
// Key codes 481..500 and 737..756 switch the external messages on and off.
extern int32_t gExtMessagesEnabled;

// Signal assignments and options the connect sequence found.
extern uint8_t gClampSensorAssigned;    // input 219, the collet sensor
extern uint8_t gInput220Assigned;       // second X reference switch
extern uint8_t gHas4thAxisReference;    // input 238
extern uint8_t gHoodInputAssigned;      // input 222, the protective hood
extern uint8_t gOutput218Assigned;
extern uint8_t gAnalogSpindleAvailable;
extern uint8_t gChangerUsesFourthAxis;  // the changer slots have a 4th-axis position
extern uint8_t gPathFactorAvailable;    // the controller takes BAHNFAKTOR
// Changer slot n (1..10) has an occupancy input; index 0 is unused.
constexpr int32_t kChangerSlotCount = 10;
extern int32_t gSlotHasSensor[kChangerSlotCount + 1];
// Who wrote the controller's parameter memory last: 0 none, 1 the read-back, 2 the PC.
extern int32_t gParamSetOrigin;
// The controller keeps the machine parameters (value 22 read back non-zero).
extern uint8_t gParamsOnController;

// Overrides of the controller in percent, multiples of 5.
extern int32_t gFeedOverride;
extern int32_t gSpindleOverride;

// Set when a homing run completed since the link came up.
extern uint8_t gHomingCompleted;
// 0 while the collet is open, 1 while it is closed.
extern uint8_t gToolClamped;
// Tool of the running job and tool shown in the status bar; 0 = none.
extern int32_t gActiveTool;
extern int32_t gDisplayedTool;
// Output switches of manual jogging and the signal test.
extern uint8_t gSpindleOn;
extern uint8_t gCoolantOn;

inline int32_t GetActiveTool() { return gActiveTool; }
inline int32_t GetDisplayedTool() { return gDisplayedTool; }

// Back to the state of a program that has not met a controller yet.
void ResetControllerCaps();
