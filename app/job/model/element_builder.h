// The element builder: the only way the format readers add to the job. It
// applies mirroring and rotation, keeps the pen state, the current tool and
// position, collects the X/Y extents and appends one element per call.
// All X/Y/Z/U arguments are file units.
#pragma once

#include <cstdint>

inline constexpr int32_t kMaxTool = 10;

struct TElementBuilder {
  int32_t currentTool;         // 0..10
  uint8_t toolUsed[kMaxTool + 1];
  bool penUp;
  double pos[4];     // X, Y, Z, 4th axis of the last appended move
  double start[3];   // X, Y, Z at the reset (the zero point in file units)
  int32_t lastType;  // type word of the last append, mask bits included
  bool transformOn;  // X/Y pass through TransformPoint
};
extern TElementBuilder gBuilder;

// Builder state of a new conversion: tool 0, none used, pen up, current and
// start position (x, y, z, 0), last type 0, transform off.
void ResetElementBuilder(double x, double y, double z);
// Transform on when SPX, SPY or NCDREHEN is set; each reader's init calls it.
void EnableTransformByParams();

// Mirror (SPX, SPY), then rotation by NCDREHEN (90, 180, 270); no -0.0 results.
void TransformPoint(double& x, double& y);

// The builder's transform of X/Y, read once so that elements can be filled
// away from the parameter table (on other threads, later).
struct TPointTransform {
  bool on;  // gBuilder.transformOn: off leaves X, Y and the axis mask as they are
  bool mirrorX;
  bool mirrorY;
  int32_t rotation;  // NCDREHEN
};
TPointTransform CurrentPointTransform();
// X, Y and the axis mask (bits 0-3) of an axis move as AddAxisMove stores them.
void TransformAxisMove(const TPointTransform& transform, double& x, double& y, uint32_t& axisMask);

void AddLineXY(double x, double y);
void AddMoveXYZ(double x, double y, double z);
// axisMask: bit 0 X, 1 Y, 2 Z, 3 the fourth axis (stored in flag bits 8-11).
void AddAxisMove(double x, double y, double z, double u, int32_t axisMask);
void AddArcBlock(double arcX, double arcY, double z, double angle, bool begin);
void AddZeroPointOffset(double x, double y, double z, double u, int32_t slot, bool define);
void BeginSubprogram(int32_t n);
void AddSubprogramCall(int32_t n);
void AddWaitInput(int32_t n);
void AddDwell(int32_t ms);
void AddProgramHalt();
void AddCoordinateMode(int32_t mode);
void AddOutputSwitch(int32_t n);
void AddSpeeds(double speed1, double speed2, double speed3);
void AddSpindleSpeed(int32_t n);
// Tool n (above 10 folds: 11 -> 1, 25 -> 5); tool 0 appends a pen-up
// spindle-off element. Negative numbers name no tool and are ignored.
void SelectTool(int32_t n);
void PenUp();
void PenDown();
bool IsPenUp();
int32_t GetElementCount();
