// What the files of the digitizing mode share: its state, its sub-step
// machinery and the window's values converted to machine units.
#pragma once

#include <cstdint>

#include "modes/digitize/digitize_window.h"
#include "modes/digitize/measurement_grid.h"
#include "modes/shared/line_list.h"
#include "modes/shared/mode_steps.h"

inline constexpr int32_t kDigitizeIdle = 10;
inline constexpr int32_t kDigitizeRunEnd = 80;
// The stop's wait for standstill (pause, reply).
inline constexpr TStandstillWait kDigitizeStopWait{70, 71, true};

struct TDigitizeState {
  TMeasurementGrid grid;
  int32_t retract = 0;
  int32_t curX = 0;
  int32_t curY = 0;
  int32_t col = 0;
  int32_t row = 0;
  int32_t pointsDone = 0;
  bool serpentine = true;
  int32_t result = 0;
  int32_t cornerX = 0;
  int32_t cornerY = 0;
  bool pollY = false;  // the next XY poll asks for Y
  bool windowRequested = false;
  // The controller refused a line of the run: it ends where its stop leaves
  // the probe, without the way back to the start height.
  bool refused = false;
};

TDigitizeState& Digitize();
TModeSteps& DigitizeSteps();
TLineList& DigitizeSetupLines();

// The last reply of "@I221": its seventh character is not '0' while the
// probe touches.
bool ProbeReplyTouches();

// A field in machine units: the display value converted back, rounded.
int32_t FieldValue(TDigitizeField field);
// Shows a machine-unit value in a field.
void SetFieldValue(TDigitizeField field, int32_t value_um);
// The buttons a run disables, enabled or disabled together (Start, Ende,
// laden and the anfahren buttons).
void EnableIdleButtons(bool enabled);
// The save buttons and, when transforms, the five transform buttons.
void EnableDataButtons(bool enabled, bool transforms);

// Sub-step 0 and the start of a run (40).
void StartDigitizeMode();
void StartRun();
// The run's sub-steps 41..108.
void RunDigitizeSubStep(int32_t subStep);
