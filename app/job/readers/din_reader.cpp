// The DIN/ISO reader: start of a conversion and the execution of one program
// line (tool, outputs, units, subprograms, zero points, speeds, motion).
#include "job/readers/din_reader.h"

#include <algorithm>
#include <iterator>

#include "core/base/error_messages.h"
#include "core/base/param_table.h"
#include "core/params/param_change_log.h"
#include "core/params/units.h"
#include "job/model/chord_fill.h"
#include "job/model/conversion_state.h"
#include "job/model/element_builder.h"
#include "job/model/job_extents.h"
#include "job/readers/din_line_ahead.h"
#include "job/readers/din_reader_state.h"
#include "job/readers/nc_listing.h"
#include "core/base/job_outputs.h"

namespace {

constexpr int32_t kDinResolution = 3;  // MA "1/1000 mm"
constexpr int32_t kMaxInputNumber = 255;
constexpr int32_t kFirstZeroPointCode = 54;
constexpr int32_t kZeroPointSlots = 6;
constexpr double kNoOffset = -1.0;  // an axis without a word in a zero-point definition

// Output numbers of the M codes.
constexpr int32_t kSpindleDirection = 8;
constexpr int32_t kFirstM70Output = 100;
constexpr int32_t kFirstM80Output = 108;

bool On(int32_t m) { return gDin.m[m] == dmOn; }

void SwitchOutputs() {
  const TDinReader& d = gDin;
  if (On(7)) AddOutputSwitch(kCoolant);
  if (On(8)) AddOutputSwitch(kCoolant);
  if (On(3)) {
    AddOutputSwitch(-kSpindleDirection);
    AddOutputSwitch(kSpindle);
  }
  if (On(4)) {
    AddOutputSwitch(kSpindleDirection);
    AddOutputSwitch(kSpindle);
  }
  // M70..M77, then M80..M87; their off forms switch the output off.
  for (const int32_t first : {70, 80}) {
    for (int32_t i = 0; i < 8; ++i) {
      const int32_t output = (first == 70 ? kFirstM70Output : kFirstM80Output) + i;
      if (d.m[first + i] == dmOn) AddOutputSwitch(output);
      if (d.m[first + i] == dmOff) AddOutputSwitch(-output);
    }
  }
}

void ChangeToolIfNew() {
  TDinReader& d = gDin;
  if (d.tool == d.lastTool) return;
  SelectTool(d.tool);
  if (d.absolute) {
    AddAxisMove(d.pos_um[daX], d.pos_um[daY], d.pos_um[daZ], d.pos_um[da4], 0);
  } else {
    AddAxisMove(0.0, 0.0, 0.0, 0.0, 0);
  }
  d.lastTool = d.tool;
}

// The axis words in micrometres, -1 for an axis without a word.
void DefineZeroPoint(int32_t slot) {
  double v[4];
  for (int32_t axis = daX; axis <= da4; ++axis) {
    v[axis] = (gDin.axisMask & kDinAxisBit[axis]) != 0 ? DinToMicrons(gDin.axis[axis]) : kNoOffset;
  }
  AddZeroPointOffset(v[daX], v[daY], v[daZ], v[da4], slot, true);
}

// A zero-point line moves nothing.
void ConsumeAxisWords() {
  gDin.motion = 0;
  gDin.axisMask = 0;
  gDin.axisWords = false;
}

void ZeroPoints() {
  TDinReader& d = gDin;
  for (int32_t slot = 1; slot <= kZeroPointSlots; ++slot) {
    if (!d.g[kFirstZeroPointCode + slot - 1]) continue;
    if (d.axisWords) {
      DefineZeroPoint(slot);
    } else {
      AddZeroPointOffset(0.0, 0.0, 0.0, 0.0, slot, false);
    }
    ConsumeAxisWords();
    break;
  }
  if (d.g[10]) {
    d.subprogram = 0;
    if (d.slot >= 1 && d.slot <= kZeroPointSlots && d.axisWords) {
      DefineZeroPoint(d.slot);
    } else {
      // The conversion goes on; only this line's axis words are dropped.
      ShowError(kDinSyntaxError, 0, nullptr);
    }
    ConsumeAxisWords();
  }
}

// G0 (pen up) and G1 (pen down): the axes in the mask move, the others stay.
void LinearMove(bool rapid) {
  TDinReader& d = gDin;
  if (rapid) {
    PenUp();
  } else {
    PenDown();
  }
  double v[4];
  for (int32_t axis = daX; axis <= da4; ++axis) {
    const bool given = (d.axisMask & kDinAxisBit[axis]) != 0;
    if (d.absolute) {
      v[axis] = given ? DinToMicrons(d.axis[axis]) : d.pos_um[axis];
      d.pos_um[axis] = v[axis];
    } else {
      v[axis] = given ? DinToMicrons(d.axis[axis]) : 0.0;
      d.pos_um[axis] += v[axis];
    }
  }
  AddAxisMove(v[daX], v[daY], v[daZ], v[da4], d.axisMask);
}

void Motion() {
  TDinReader& d = gDin;
  for (int32_t axis = daX; axis <= daY; ++axis) {
    d.previousProgrammed[axis] = d.programmed[axis];
    if ((d.axisMask & kDinAxisBit[axis]) == 0) continue;
    d.programmed[axis] = d.absolute ? d.axis[axis] : d.programmed[axis] + d.axis[axis];
  }
  switch (d.motion) {
    case 0:
    case 1:
      LinearMove(d.motion == 0);
      break;
    case 2:
    case 3:
      DinArc(d.motion == 2);
      break;
    case 28:
      PenUp();
      break;
    default:  // a code that moves nothing
      break;
  }
}

void EndOfLineFunctions() {
  const TDinReader& d = gDin;
  if (On(9)) AddOutputSwitch(-kCoolant);
  if (On(5)) AddOutputSwitch(-kSpindle);
  if (d.g[4]) AddDwell(d.fInteger);
  if (On(2) || On(30)) {
    AddOutputSwitch(-kCoolant);
    AddOutputSwitch(-kSpindle);
    AddOutputSwitch(-kSpindleDirection);
    PenUp();
  }
  if (On(0)) AddProgramHalt();
}

// Units, plane, subprogram start and zero points of the line.
void Settings() {
  TDinReader& d = gDin;
  if (d.g[70]) {
    d.inch = true;
    d.inchFeed = d.g20;
  }
  if (d.g[71]) {
    d.inch = false;
    d.inchFeed = false;
  }
  if (d.g[17]) d.plane = dpXY;
  if (d.g[18]) d.plane = dpXZ;
  if (d.g[19]) d.plane = dpYZ;
  if (d.g[98]) {
    // Subprograms are written relative to their own origin.
    std::fill(std::begin(d.pos_um), std::end(d.pos_um), 0.0);
    std::fill(std::begin(d.programmed), std::end(d.programmed), 0.0);
    BeginSubprogram(d.subprogram);
    d.subprogram = 0;
  }
  ZeroPoints();
}

// An arc line with a centre word of its plane and no end point: most
// controls cut the full circle, as this dialect does when the end equals the start.
bool FullCircleLine() {
  const TDinReader& d = gDin;
  if (d.motion != 2 && d.motion != 3) return false;
  constexpr uint8_t kPlaneCentres[] = {(1u << dcI) | (1u << dcJ), (1u << dcI) | (1u << dcK), (1u << dcJ) | (1u << dcK)};
  return (d.centreGiven & kPlaneCentres[d.plane]) != 0;
}

void ExecuteLine() {
  TDinReader& d = gDin;
  if (On(16)) {
    if (d.fInteger <= kMaxInputNumber) AddWaitInput(d.fInteger);
    d.fInteger = 0;
    d.fReal = 0.0;
  }
  ChangeToolIfNew();
  if (d.mCodeCount != 0) SwitchOutputs();
  if (d.gSettingCode) Settings();
  if (d.subprogram > 0 && !d.g[98]) {
    AddSubprogramCall(d.subprogram);
    d.subprogram = 0;
  }
  if (d.fReal != 0.0 && !d.g[4]) {
    const double feed = d.inchFeed ? InchSpeedToDisplay(d.fReal) : d.fReal;
    AddSpeeds(feed, feed, feed);
  }
  if (d.spindle != 0) AddSpindleSpeed(d.spindle);
  if (d.axisWords || FullCircleLine()) Motion();
  EndOfLineFunctions();
}

}  // namespace

void DinInit() {
  TDinReader& d = gDin;
  std::fill(std::begin(d.pos_um), std::end(d.pos_um), 0.0);
  std::fill(std::begin(d.programmed), std::end(d.programmed), 0.0);
  std::fill(std::begin(d.previousProgrammed), std::end(d.previousProgrammed), 0.0);
  d.tool = 0;
  d.lastTool = 0;
  DinResetProgramWords();
  d.listing = {};
  StartDinLineAhead();

  TParamEntry& resolution = gParamTable[param::MA];
  LogParamChange(param::MA, resolution.value, kDinResolution);
  resolution.value = kDinResolution;
  resolution.dialogValue = kDinResolution;
  gArcChord = gParamTable[param::KR].value * 1000 * 0.001;
  EnableTransformByParams();
  StartNcListing();
  AddCoordinateMode(1);
}

int32_t DinNext() {
  if (DinReadLine() == 0) {
    FinishChordFills();
    // The builder does not widen the extents of axis moves while appending.
    ComputeJobExtents();
    gReaderAtEnd = 1;
    CloseNcListing();
    return 0;
  }
  if (!gConvertAbort) {
    ExecuteLine();
    DinClearLineWords();
  }
  if (gConvertAbort) {
    FinishChordFills();
    CloseNcListing();
  }
  return 1;
}
