// Manual jogging, program state psManual: the operator jogs the machine from
// the manual move panel, the keyboard or the controller keypad, one axis or X
// and Y together, continuously (one unit at once, the long move after EZ ms
// held, "@B" on release) or by a step of the step table, within the soft
// limits of the machine table once it is homed. The mode sets and approaches
// zero points and park positions and probes with the surface block in the
// same sub-step machine (modes/points). Offline every move is simulated on the
// displayed position. Positions are micrometres (the 4th axis in its own
// units), times gMsClock milliseconds.
#pragma once

#include <cstdint>

// Current sub-step; 0 = not started.
extern int32_t gManualSubStep;
// Set whenever the spindle was switched on here.
extern uint8_t gSpindleUsed;
// Teach-in's caption mode of the panel (0 none): while it is set, a
// controller error outside the limit-switch group stays set for teach-in.
extern int32_t gTeachInCaptionMode;

inline constexpr int32_t kJogStepCount = 11;
// Step index 0 jogs continuously, 1..9 by the fixed steps, 10 by the typed one.
inline constexpr int32_t kContinuousJog = 0;
inline constexpr int32_t kTypedJogStep = 10;

// The operations of the panel, the keyboard and the keypad. The jogs only
// prepare the lines and choose the next sub-step; they act in the idle
// sub-steps 6 (online) and 74 (offline) only.
void JogSlow(int32_t axis, bool positive);
// Slow while the protective hood is open.
void JogFast(int32_t axis, bool positive);
// Quadrant 0 X+Y+, 1 X-Y+, 2 X-Y-, 3 X+Y-.
void JogDiagonal(int32_t quadrant, bool fast);
// A jog button or key let go: stops a continuous jog.
void StopManual();
// Stop, Esc, the stop key: stops whatever move runs.
void StopManualMove();
// Leaves the mode when it is idle.
void EndManual();
void SetJogStep(int32_t index);
// The typed step in micrometres becomes entry 10 and is selected.
void SetCustomJogStep(int32_t distance_um);
int32_t GetJogStep();
// The distance of a step index (0 for continuous).
int32_t JogStepDistance(int32_t index);
// 0 all off, 1 toggles the spindle, 2 the coolant; in sub-steps 0 and 6 online.
void SwitchOutputs(int32_t kind);
// The protective hood opened: outputs off and every move stopped
// (StopManualMove); outputs that a running move kept on go off once the mode
// is at rest.
void StopManualOnHood();
// The spindle and the coolant were switched off behind the panel's back (a
// stop on the link's loss): its boxes show them off, nothing is left to
// switch off at rest.
void ShowManualOutputsOff();

int32_t AxisPosition(int32_t axis);
// Writes the machine and workpiece texts of axis 0..3 into the panel.
void ShowManualPosition(int32_t axis);
void ShowAllManualPositions();
// Time-out of the waiting sub-steps: error 100 and sub-step 6; 0 re-arms.
void ManualWatchdog(int32_t limit_ms);
// Speichern, Anfahren, the step box, Spindel, Kühlung and Ende.
void EnableManualControls();
void DisableManualControls();
bool ManualControlsEnabled();
// The captions of the four arrow labels by parameter TO.
void LabelJogArrows();
// The panel's timer: shows the panel modally once the mode asked for it.
void ShowManualPanel();

// The sub-steps of jogging (all but the point moves and probing), and what
// ends every tick: the NumLock request and the controller errors.
void RunJogSubStep(int32_t subStep);
void FinishManualTick();

// Not started, the step table back to its start; for tests and start.
void ResetManual();
