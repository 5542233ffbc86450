// What the 3-D and the DIN/NCP streams share: the program's element types
// they both send, the pen sequences and the macros around the tool change.
#pragma once

#include <cstdint>

#include "job/load/job_stream.h"

// Spindle (type 3), wait input (4) and dwell (5) elements; the dwell below max_ms.
void SendSpindleElement(int32_t value);
void SendWaitInputElement(int32_t value);
void SendDwellElement(int32_t value, int32_t max_ms);
// "Q" lines, only for controllers that know them.
void SendOutputLine(int32_t output, bool on);
bool ControllerHasOutputLines();
// Macro 11 before a tool change (states 204, 304).
void BeforeToolChangeMacro();
// The tool's own macro 16 + a (states 206, 306).
void ToolEventMacro();
// Pen going up: blow-out around the lift with outputs (203), the lift
// lines, macro 10 when asked.
void PenGoingUp(bool outputs, bool afterMacro);
// Pen going down: coolant and dosing with outputs (208), the lowering lines, macro 8.
void PenGoingDown(bool outputs);
// The macro offset added to the element (x, y only with an X/Y target;
// arcs keep their values), then macro 7 when the pen goes down (207, 307).
void AddMacroOffset();
// The Z note the macro executor left; true when it applied.
bool TakeZNote();
