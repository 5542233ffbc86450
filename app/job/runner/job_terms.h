// Terms and small services the job states share: per-tool parameters, the
// stream of the data format, the safe height, the spindle, rapid moves, and
// what the states ask of the macro executor, the command sequences, the
// trace and the windows.
#pragma once

#include <cstdint>
#include <string>

#include "core/base/param_numbers.h"
#include "core/base/param_table.h"

// Per-tool parameter of tool 1..10 (first = the parameter of tool 1); 0 for
// any other tool number.
inline int32_t ToolParam(int32_t first, int32_t tool) { return tool >= 1 && tool <= 10 ? Param(first + tool - 1) : 0; }
// WW 1, 2 or 4: the tool is changed by hand or by the changer.
inline bool ToolChangeMode() {
  const int32_t mode = Param(param::WW);
  return mode == 1 || mode == 2 || mode == 4;
}
// WW 4 with a changer present: the changer changes the tool. Without the
// changer WW 4 changes nothing.
bool ChangerWorks();
// A 64-bit sum of 32-bit values held at the ends of the 32-bit range.
inline int32_t Saturate32(int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}
// A tool number above 10 reduced by 10 until it is 10 or less.
int32_t ReduceTool(int32_t tool);
// Carries out an override request (+-1 feed, +-2 spindle, +-3 Z correction,
// 10 its end; feed and spindle in steps of 5 within 10..200 %, shown in the
// progress dialog) and returns its line to the controller, "" for none.
std::string OverrideRequestLine(int32_t request);

int32_t StreamState();  // 100, 200 or 300 by the data format
bool DinStream();       // data formats 3 and 6
// DIN/NCP with NOAO: the program switches spindle and outputs itself.
inline bool NoAutoOutputs() { return DinStream() && Param(param::NOAO) != 0; }
int32_t SafeHeight();
// A feed element of the DIN/NCP stream in um/s. A DIN/ISO F word is in the
// display unit (EINH: mm/s, mm/min or inch/min), as the operator writes it;
// an ISEL NCP program states its speeds in um/s whatever the display unit,
// and its reader hands them over in mm/s.
int32_t DinStreamFeed_um_per_s(int32_t value);
int32_t ToolSpindleValue(int32_t tool);
// "D%d" with the spindle start group ("W" SZEIT, "I228").
void SendSpindleStart(int32_t value);
// Before a tool goes down: a spindle value still at 0 becomes the active
// tool's (tool 1's when none is active), with the spindle start group;
// nothing with NoAutoOutputs.
void StartSpindleBeforeLowering();
// "V1,X,Y" when |dy| < |dx| from (fromX, fromY), else "V2,X,Y".
void SendRapidXY(int32_t fromX, int32_t fromY, int32_t x, int32_t y);

// Runs macro n when it has commands: push psMacro, gMacroNumber := n.
// False when it has none or the push was refused (PushState,
// core/base/state_stack.h).
bool RunMacroIfDefined(int32_t n);
// Push psCommand, gCommandNumber := command; false (the number untouched)
// when the push was refused.
bool PushCommand(int32_t command);
// Position request 0: the park position.
void PushParkMove();
// The protocol trace and the session log.
void JobNote(const char* text);
void ShowStatusTool(int32_t tool);  // status panel 1, "%d"
void Stopwatch(int32_t command);    // only while the stopwatch is open
bool DialogBoxEnabled(const char* name);
