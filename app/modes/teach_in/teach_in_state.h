// What the files of teach-in share: its state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modes/shared/mode_steps.h"
#include "modes/teach_in/teach_in_lines.h"

inline constexpr int32_t kTeachInIdle = 10;
inline constexpr int32_t kTeachInEnd = 20;

struct TTeachInState {
  bool windowRequested = false;
  bool windowShown = false;
  TAxes zero;
  TAxes last;  // the last recorded position
  int32_t arcState = 0;  // 0 line, 1 via point awaited, 2 end point awaited
  TAxes p1;
  TAxes p2;
  bool saved = true;
  std::vector<std::string> lines;
  int32_t selected = -1;
  // The controller error reported while teach-in ran; reported only once.
  int32_t reportedError = 0;
};

TTeachInState& TeachIn();
TModeSteps& TeachInSteps();

// The machine's position now.
TAxes MachineAxes();
// The context of the lines from the window and the parameters.
TTeachInContext LineContext();
// Hands over to manual jogging with the caption mode; the sub-step is next.
void JogFor(int32_t captionMode, int32_t next);
// Drops every waiting key.
void DiscardKeys();
// Sub-step 41: the position after a jog recorded.
void RecordAfterJog();
