// Zero points, park positions and surface-block probing in the manual mode:
// SetPoint stores the current machine position into parameters (every change
// traced and marked, the parameters offered for saving and sent to a
// controller that keeps them); MoveToPoint moves back to a stored point, the
// Z move first when it leaves the workpiece and last when it approaches it,
// or lowers the tool onto the surface block until the probe switches and
// stores what it found. The moves run in the manual mode's sub-step machine
// (sub-steps 30..38 probing, 40..66 moving; offline its simulation).
#pragma once

#include <cstdint>

// SetPoint kinds.
enum TSetPoint : int32_t {
  spZeroPointXYZ = 0,
  spZeroPointXY = 1,
  spZeroPointX = 2,
  spZeroPointY = 3,
  spZeroPointZ = 4,
  spParkPosition = 5,
  spToolDepth = 6,      // WT of the current tool
  spMaxDepth = 7,       // MZ
  spParkPositionXY = 8,
  spParkPositionZ = 9,
  spZeroPoint4 = 10,
  spParkPositionX = 11,
  spParkPositionY = 12,
  spAreaLowerLeft = 13,
  spAreaUpperRight = 14,
};

// MoveToPoint kinds.
enum TMoveToPoint : int32_t {
  mpZeroPointXYZ = 0,
  mpZeroPointXY = 1,
  mpZeroPointX = 2,
  mpZeroPointY = 3,
  mpZeroPointZ = 4,
  mpParkPosition = 5,
  mpParkPositionXY = 6,
  mpParkPositionZ = 7,
  mpLift = 8,             // Z TLIFT above the zero point (above the block after probing)
  mpLiftedZeroPoint = 9,  // X, Y of the zero point, Z as the lift
  mpZeroPoint4 = 10,
  mpParkPositionX = 11,
  mpParkPositionY = 12,
  mpProbeZeroPointZ = 20,  // UZ
  mpProbeMaxDepth = 21,    // MZ
  mpProbeToolDepth = 22,   // WT of the current tool
};

// In the idle sub-steps 6 and 74.
void SetPoint(int32_t kind);
// In the idle sub-steps 6 and 74, and in 38 for the lift after probing.
void MoveToPoint(int32_t kind);

bool IsPointSubStep(int32_t subStep);
void RunPointSubStep(int32_t subStep);
