// The tool decision of the element streams (states 105, 205 and 305): whether
// the element's tool asks for a change, and which state goes on. The three
// streams differ only in what their record says.
#pragma once

#include <cstdint>

struct TStreamKind {
  int32_t streamState;  // 100, 200, 300: takes the next element
  int32_t toolState;    // 106, 206, 306: the tool's own macro and what follows
  // DIN/NCP: every element goes on to the tool state, also one without a
  // tool change or without a tool.
  bool everyElementToToolState;
  // 2-D: a change by the operator without a dialog (WW 3) first waits for the
  // machine's standstill.
  bool standstillBeforeOwnChange;
  // 3-D and DIN/NCP: the tool's spindle value is sent only with DI 1.
  bool spindleOnlyWithDI;
  // 2-D: the passes start again and the stream's bookmark is forgotten.
  bool restartsPasses;
};

inline constexpr TStreamKind kStream2D = {100, 106, false, true, false, true};
inline constexpr TStreamKind kStream3D = {200, 206, false, false, true, false};
inline constexpr TStreamKind kStreamDin = {300, 306, true, false, true, false};

// The decision for the element in gRunner.current.
void DecideTool(const TStreamKind& stream);
