// What the connected controller is and can do, learned by the connect sequence
// and read everywhere else. Also the machine status shared by all subsystems.
#pragma once

#include <cstdint>

// Controller firmware version: major * 10000 + minor * 100 + patch; 0 = unknown.
extern int32_t gControllerVersion;

// Capability flags, set by the connect sequence.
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

// Set when a homing run completed since the link came up.
extern uint8_t gHomingCompleted;
// 0 while the collet is open, 1 while it is closed.
extern uint8_t gToolClamped;
// Tool of the running job and tool shown in the status bar; 0 = none.
extern int32_t gActiveTool;
extern int32_t gDisplayedTool;

inline int32_t GetActiveTool() { return gActiveTool; }
inline int32_t GetDisplayedTool() { return gDisplayedTool; }

// Back to the state of a program that has not met a controller yet.
void ResetControllerCaps();
