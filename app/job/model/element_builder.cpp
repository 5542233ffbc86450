// The element builder of the job model.
#include "job/model/element_builder.h"

#include "core/base/number_text.h"
#include "core/base/param_table.h"
#include "core/link/controller_caps.h"
#include "job/model/job_element.h"
#include "job/model/job_extents.h"
#include "job/model/job_lists.h"

// Turns the readers' calls into appended job elements, with gBuilder as the state the calls share.
// ResetElementBuilder comes first and switches the transform off, so EnableTransformByParams has
// to follow it. AddLineXY and AddMoveXYZ transform X/Y, widen the extents while the pen is down,
// store the position and then append, so pos holds transformed values. PenUp and PenDown rely on
// that position and on lastType to append the lift or plunge point between moves.
TElementBuilder gBuilder;

namespace {

// Has to equal dfDinIso in data_format.h, as PenDown compares SP with it.
constexpr int32_t kDinIsoFormat = 3;


// Exact comparison is enough, since SetPosition stores coordinates unchanged; the fourth axis is
// not considered.
bool IsAtStart() {
  return gBuilder.pos[0] == gBuilder.start[0] && gBuilder.pos[1] == gBuilder.start[1] &&
         gBuilder.pos[2] == gBuilder.start[2];
}

void SetPosition(double x, double y, double z, double u) {
  gBuilder.pos[0] = x;
  gBuilder.pos[1] = y;
  gBuilder.pos[2] = z;
  gBuilder.pos[3] = u;
}

// Appends with the current tool; types 2..9 never carry the pen-up flag.
void AppendPlain(int32_t type, double value1) {
  AppendElement(static_cast<uint32_t>(type), value1, 0.0, 0.0, 0.0, false, gBuilder.currentTool);
  gBuilder.lastType = type;
}

void Append(uint32_t typeWord, double v1, double v2, double v3, double v4, bool penUp, int32_t tool) {
  AppendElement(typeWord, v1, v2, v3, v4, penUp, tool);
  gBuilder.lastType = static_cast<int32_t>(typeWord);
}

// The lift or plunge point at the current position, of the last move's type.
void AppendPenChangePoint(bool penUp) {
  // Only a bare etMoveXY or etAxisMove survives. A speed element, or an axis move whose mask bits
  // make the word 0x301, falls back to plain etAxisMove, because the point itself must be a move.
  if (gBuilder.lastType >= 2) gBuilder.lastType = etAxisMove;
  // At the start position no point is appended, but lastType may already have changed.
  if (IsAtStart()) return;
  Append(static_cast<uint32_t>(gBuilder.lastType), gBuilder.pos[0], gBuilder.pos[1], gBuilder.pos[2],
         gBuilder.pos[3], penUp, gBuilder.currentTool);
}

// Mirrors act before the rotation, and the order matters: (3, 4) with mirrorX and 90 degrees
// becomes (-3, 4), then (-4, -3). Angles other than 90, 180 and 270 leave the point only mirrored.
void ApplyPointTransform(const TPointTransform& transform, double& x, double& y) {
  if (transform.mirrorX) x = -x;
  if (transform.mirrorY) y = -y;
  const double inX = x;
  const double inY = y;
  switch (transform.rotation) {
    case 90:
      x = -inY;
      y = inX;
      break;
    case 180:
      x = -inX;
      y = -inY;
      break;
    case 270:
      x = inY;
      y = -inX;
      break;
    default:
      break;
  }
  // -0.0 == 0.0, so this stores +0.0 for either zero.
  if (x == 0.0) x = 0.0;
  if (y == 0.0) y = 0.0;
}

// Sets "on" without looking at transformOn; callers that must respect the switch test it
// themselves or use CurrentPointTransform.
TPointTransform ParamPointTransform() {
  return TPointTransform{true, Param(param::SPX) != 0, Param(param::SPY) != 0, Param(param::NCDREHEN)};
}

bool TangentialKnifeInUse() { return gTangentialKnife != 0 && Param(param::SCHNENA) != 0; }

}  // namespace

void ResetElementBuilder(double x, double y, double z) {
  gBuilder.currentTool = 0;
  for (uint8_t& used : gBuilder.toolUsed) used = 0;
  gBuilder.penUp = true;
  SetPosition(x, y, z, 0.0);
  gBuilder.start[0] = x;
  gBuilder.start[1] = y;
  gBuilder.start[2] = z;
  gBuilder.lastType = 0;
  gBuilder.transformOn = false;
}

void EnableTransformByParams() {
  gBuilder.transformOn = Param(param::SPX) != 0 || Param(param::SPY) != 0 || Param(param::NCDREHEN) != 0;
}

void TransformPoint(double& x, double& y) { ApplyPointTransform(ParamPointTransform(), x, y); }

TPointTransform CurrentPointTransform() {
  return gBuilder.transformOn ? ParamPointTransform() : TPointTransform{false, false, false, 0};
}

void TransformAxisMove(const TPointTransform& transform, double& x, double& y, uint32_t& axisMask) {
  if (!transform.on) return;
  ApplyPointTransform(transform, x, y);
  // A quarter turn carries a single X or Y move over to the other axis.
  const uint32_t xy = axisMask & 3u;
  // XOR with 3 turns mask 1 into 2 and 2 into 1; with both bits or neither there is nothing to
  // swap.
  if ((transform.rotation == 90 || transform.rotation == 270) && (xy == 1u || xy == 2u)) axisMask ^= 3u;
}

void AddLineXY(double x, double y) {
  if (gBuilder.transformOn) TransformPoint(x, y);
  if (!gBuilder.penUp) WidenExtentsXY(x, y);
  // A 2-D line puts Z and the fourth axis back to 0, so a pen change point after it lies at Z 0.
  SetPosition(x, y, 0.0, 0.0);
  Append(etMoveXY, x, y, 0.0, 0.0, gBuilder.penUp, gBuilder.currentTool);
}

void AddMoveXYZ(double x, double y, double z) {
  if (gBuilder.transformOn) TransformPoint(x, y);
  if (!gBuilder.penUp) WidenExtentsXY(x, y);
  SetPosition(x, y, z, 0.0);
  Append(etAxisMove, x, y, z, 0.0, gBuilder.penUp, gBuilder.currentTool);
}

// Widens no extents, unlike AddLineXY: in relative mode the values are increments, which only the
// walk over the finished lists can add up.
void AddAxisMove(double x, double y, double z, double u, int32_t axisMask) {
  // Four bits at most, or the shifted mask would run into the flags above bit 11.
  uint32_t mask = static_cast<uint32_t>(axisMask) & 0xFu;
  TransformAxisMove(CurrentPointTransform(), x, y, mask);
  SetPosition(x, y, z, u);
  Append(etAxisMove | (mask << kAxisMaskShift), x, y, z, u, gBuilder.penUp, gBuilder.currentTool);
}

void AddArcBlock(double arcX, double arcY, double z, double angle, bool begin) {
  if (!begin) {
    Append(etArcEnd, 0.0, 0.0, 0.0, 0.0, gBuilder.penUp, gBuilder.currentTool);
    return;
  }
  if (gBuilder.transformOn) {
    TransformPoint(arcX, arcY);
    // Each mirror reverses the sense of rotation.
    if (Param(param::SPX) != 0) angle = -angle;
    // With both mirrors set the two negations cancel, as two mirrors together make a half turn,
    // which keeps the sense.
    if (Param(param::SPY) != 0) angle = -angle;
  }
  Append(etArcBegin, arcX, arcY, z, angle, gBuilder.penUp, gBuilder.currentTool);
}

// The slot number travels in the element's tool field in place of the current tool, and the
// offsets are stored without the transform.
void AddZeroPointOffset(double x, double y, double z, double u, int32_t slot, bool define) {
  if (!define) {
    Append(etZeroOffsetSelect, 0.0, 0.0, 0.0, 0.0, true, slot);
    return;
  }
  Append(etZeroOffsetDefine, x, y, z, u, true, slot);
  TJobExtents& ext = gJobExtents;
  // Exactly -1.0 leaves the bounds of this axis alone, although the element still stores the
  // value.
  if (x != -1.0) {
    const int32_t ix = TruncateToInt32(x);
    if (ix < ext.offsetMinX) ext.offsetMinX = ix;
    if (ix > ext.offsetMaxX) ext.offsetMaxX = ix;
  }
  if (y != -1.0) {
    const int32_t iy = TruncateToInt32(y);
    if (iy < ext.offsetMinY) ext.offsetMinY = iy;
    if (iy > ext.offsetMaxY) ext.offsetMaxY = iy;
  }
}

// Opens a subprogram list only while it is empty; for a number already filled or out of range,
// gCurrentList stays as it was.
void BeginSubprogram(int32_t n) {
  if (n == 0) {
    gCurrentList = kMainList;
  } else if (n > 0 && n <= kSubprogramCount && JobListHead(n) == nullptr) {
    gCurrentList = n;
  }
}

void AddSubprogramCall(int32_t n) {
  if (n <= kSubprogramCount) AppendPlain(etCallSubprogram, n);
}

void AddWaitInput(int32_t n) { AppendPlain(etWaitInput, n); }
void AddDwell(int32_t ms) { AppendPlain(etDwell, ms); }
void AddProgramHalt() { AppendPlain(etProgramHalt, 0.0); }
void AddCoordinateMode(int32_t mode) { AppendPlain(etCoordMode, mode); }

void AddOutputSwitch(int32_t n) {
  if (n != 0) AppendPlain(etOutput, n);
}

void AddSpeeds(double speed1, double speed2, double speed3) {
  AppendElement(etSpeeds, speed1, speed2, speed3, 0.0, false, gBuilder.currentTool);
  gBuilder.lastType = etSpeeds;
}

void AddSpindleSpeed(int32_t n) { AppendPlain(etSpindle, n); }

void SelectTool(int32_t n) {
  if (n < 0) return;
  // Wraps onto 1..10 and never onto 0, which means no tool: 20 gives 19 % 10 + 1 = 10. This also
  // keeps the toolUsed index in range.
  gBuilder.currentTool = n > kMaxTool ? (n - 1) % kMaxTool + 1 : n;
  gBuilder.toolUsed[gBuilder.currentTool] = 1;
  if (n == 0) Append(etSpindle, 0.0, 0.0, 0.0, 0.0, true, 0);
  // Set directly instead of through PenUp, so a tool change appends no lift point; the next
  // PenDown sees a raised pen.
  gBuilder.penUp = true;
}

void PenUp() {
  if (!gBuilder.penUp) AppendPenChangePoint(true);
  gBuilder.penUp = true;
}

void PenDown() {
  // Has to come before the pen test: SelectTool raises the pen, and the plunge point then carries
  // tool 1.
  if (gBuilder.currentTool == 0) SelectTool(1);
  if (gBuilder.penUp) {
    if (TangentialKnifeInUse()) {
      // With the tangential knife no plunge point is appended, but lastType is brought back to a
      // move type just the same.
      if (gBuilder.lastType >= 2) gBuilder.lastType = etAxisMove;
    } else {
      AppendPenChangePoint(false);
    }
  }
  gBuilder.penUp = false;
  // Pen-up moves widen nothing, so the point where drawing starts is added here. DIN/ISO jobs get
  // their extents from the list walk instead.
  if (Param(param::SP) != kDinIsoFormat) WidenExtentsXY(gBuilder.pos[0], gBuilder.pos[1]);
}

bool IsPenUp() { return gBuilder.penUp; }

int32_t GetElementCount() { return gElementCount; }
