// Surface digitizing, program state psDigitize: the probe scans a grid of
// points (at the start height over each point, down slowly until the probe
// input 221 switches, the Z recorded, then a lift by the retract height), the
// grid is saved and loaded as a measurement file, exported as a DIN/ISO
// program and transformed. The window's buttons only request sub-steps; the
// step runs the probing one sub-step a tick.
#pragma once

#include <cstdint>
#include <string>

#include "modes/digitize/measurement_grid.h"

// Current sub-step; 10 idle.
extern int32_t gDigitizeSubStep;

// The result state of the grid.
enum TDigitizeResult : int32_t { drNoData = 0, drMeasuring = 1, drDataPresent = 2 };

// The step of psDigitize.
void DigitizeStep();
// The Stop button and an opened protective hood: a run stops and returns to
// the start height.
void AbortDigitize();
// The Start button: a run over the fields' area (idle only).
void StartDigitize();
// The Ende button: the mode ends (idle only).
void EndDigitize();
// The anfahren buttons: corner 1 the lower left (and the start height),
// corner 2 the upper right, taught by jogging (idle only).
void TeachCorner(int32_t corner);
// The window's timer: shows the window once it is requested and no
// controller error is pending.
void ShowDigitizeForm();
// Refreshes the position label of axis 0..2.
void ShowDigitizePosition(int32_t axis);
// The point counter: "done / total" with total from the fields.
void ShowPointCount(int32_t done);
// As the manual mode's watchdog; a time-out ends a run through its end path.
void DigitizeWatchdog(int32_t limit_ms);

// The file functions of the window (the dialogs are the window's). Saving and
// exporting need data; loading is refused while a run is in progress and
// keeps the grid when the file is refused. False when nothing was done.
bool WriteMeasurementFile(const std::string& path);
bool ReadMeasurementFile(const std::string& path);
bool WriteGridProgram(const std::string& path);
// 0 invert, 1..4 mirror-duplicate right, left, top, bottom.
bool TransformGrid(int32_t kind);

const TMeasurementGrid& DigitizedGrid();
int32_t DigitizeResult();

void ResetDigitize();
