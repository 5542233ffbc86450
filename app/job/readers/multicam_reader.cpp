// The MultiCAM reader: instruction dispatch, moves with their Z handling and
// the plain commands.
#include "job/readers/multicam_reader.h"

#include <iterator>

#include "core/base/number_text.h"
#include "core/base/param_table.h"
#include "job/model/data_format.h"
#include "job/model/element_builder.h"
#include "job/model/file_units.h"
#include "job/readers/hpgl_commands.h"
#include "job/readers/multicam_reader_state.h"

namespace {

// A name's position here is the command number the tokenizer returns, and Execute switches on it
// as an mc value, so the order must match TMultiCamCommand: "CI" at index 14 is mcCI. A token
// matching no name gets the table size, 25.
constexpr const char* kMultiCamCommands[] = {"  ", "PA", "PR", "SP", "PD", "PU", "DT", "LB", "IN",
                                             "CA", "LT", "VS", "SC", "IP", "CI", "AA", "AR", "ZZ",
                                             "ZD", "ZU", "SF", "ZO", "TC", "FC", "PP"};
static_assert(std::size(kMultiCamCommands) == mcUnknown);

// Bare coordinates after a pen command continue PA or PR, whichever mode is in force.
void SetPenCommandMode() { gMultiCam.lastCommand = gMultiCam.map.absolute ? mcPA : mcPR; }

// PA and PR: one coordinate pair (or triple in 3-D mode) per call.
void PlotPoint(bool relative) {
  TMultiCamReader& r = gMultiCam;
  THpglTokenizer& t = r.tokenizer;
  r.map.absolute = !relative;
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  if (!t.FetchNumber(x, TNumberKind::Real)) return;  // only the mode
  if (!t.FetchNumber(y, TNumberKind::Real) || (r.mode3D != 0 && !t.FetchNumber(z, TNumberKind::Real))) {
    HpglSyntaxError(t.TokenText());
    return;
  }
  t.FlushListingLine();
  r.map.ScalePoint(x, y);
  const double targetX = relative ? r.lastX + x : x;
  const double targetY = relative ? r.lastY + y : y;
  if (r.mode3D == 0) {
    // A dropped repeat leaves repeatCheck set, so the next point is tested too; the first point
    // kept clears it.
    if (r.repeatCheck && HpglRepeatsLastPoint(targetX - r.lastX, targetY - r.lastY)) return;
    MultiCamMoveTo(targetX, targetY, MultiCamMoveZ(0.0));
    r.repeatCheck = false;
    return;
  }
  const double targetZ = relative ? r.lastZ + z : z;
  if (r.repeatCheck && HpglRepeatsLastPoint(targetX - r.lastX, targetY - r.lastY) &&
      TruncateToInt32(targetZ - r.lastZ) == 0) {
    return;
  }
  // The vertical lead-in above the target before a lifted move.
  if (r.lifted && !r.skipLift) AddMoveXYZ(r.lastX, r.lastY, targetZ + r.liftHeight);
  MultiCamMoveTo(targetX, targetY, MultiCamMoveZ(targetZ));
  // lastZ keeps the programmed z without the level MultiCamMoveZ adds, or relative moves would add
  // that level again and again. With z 500 and a working depth of -200 the move runs at 300 and
  // lastZ is 500.
  r.lastZ = targetZ;
  r.skipLift = false;
  r.repeatCheck = false;
}

// In 2-D mode a change of state adds a vertical move at the last point, and a repeated PU or PD
// adds none, so r.lifted must change after the test. In 3-D mode no move is added here; the new
// state shows in the Z of later moves, through MultiCamMoveZ.
void PlungeOrRetract(bool lift) {
  TMultiCamReader& r = gMultiCam;
  if (lift) {
    PenUp();
    if (r.mode3D == 0 && !r.lifted) AddMoveXYZ(r.lastX, r.lastY, r.liftHeight);
  } else {
    PenDown();
    if (r.mode3D == 0 && r.lifted) AddMoveXYZ(r.lastX, r.lastY, r.workDepth);
  }
  r.lifted = lift;
  SetPenCommandMode();
}

void SelectPen() {
  double pen = 0.0;
  // Without a number pen stays 0, and tool 0 is selected.
  gMultiCam.tokenizer.FetchNumber(pen, TNumberKind::Integer);
  if (!IsPenUp()) PenUp();
  SelectTool(static_cast<int32_t>(pen));
  gMultiCam.repeatCheck = false;
  gMultiCam.skipLift = true;
}

// Drops the per-point state after IN, SC and IP.
void DropPointState() {
  gMultiCam.repeatCheck = false;
  gMultiCam.skipLift = false;
}

// FC n [, v]: dwell, input waits and output switches.
void MachineFunction() {
  THpglTokenizer& t = gMultiCam.tokenizer;
  int32_t n = 0;
  int32_t v = 0;
  if (!FetchMachineFunction(t, n, v)) return;
  AddMachineFunction(n, v);
  // After a look for the optional v the listing line may already hold the next command, which must
  // not be written before its parameters are read.
  t.FlushUnlessCommandPending();
  gMultiCam.repeatCheck = false;
}

void SetMode3D() {
  double mode = 0.0;
  if (gMultiCam.tokenizer.FetchNumber(mode, TNumberKind::Integer)) gMultiCam.mode3D = static_cast<int32_t>(mode);
  gMultiCam.skipLift = false;
}

void SetWorkingDepth() {
  TMultiCamReader& r = gMultiCam;
  double z = 0.0;
  if (!r.tokenizer.FetchNumber(z, TNumberKind::Real)) {
    HpglSyntaxError(r.tokenizer.TokenText());
    return;
  }
  r.workDepth = z;
  // With the pen down the tool goes to the new depth at once; when lifted, the depth waits for the
  // next plunge.
  if (!r.lifted) AddMoveXYZ(r.lastX, r.lastY, r.workDepth);
  r.skipLift = false;
}

void SetLiftHeight() {
  TMultiCamReader& r = gMultiCam;
  double z = 0.0;
  if (!r.tokenizer.FetchNumber(z, TNumberKind::Real)) {
    HpglSyntaxError(r.tokenizer.TokenText());
    return;
  }
  // ZU negates its value, while ZD stores it as given: ZU 500 makes the lift height -500.
  r.liftHeight = -z;
  r.tokenizer.FlushUnlessCommandPending();
  if (r.lifted) AddMoveXYZ(r.lastX, r.lastY, r.liftHeight);
  r.skipLift = false;
}

void SetSpeeds() {
  THpglTokenizer& t = gMultiCam.tokenizer;
  double feed = 0.0;
  if (t.FetchNumber(feed, TNumberKind::Real)) {
    double third = feed;
    // A failed fetch leaves third at feed: SF 20 gives 20, 20, 20 and SF 20,5 gives 20, 20, 5.
    if (!t.FetchNumber(third, TNumberKind::Real)) third = feed;
    AddSpeeds(feed, feed, third);
  }
  gMultiCam.skipLift = false;
}

void SetSpindle() {
  TMultiCamReader& r = gMultiCam;
  double unused = 0.0;
  // The first number is read just to reach the second. ZO with no number at all is ignored, but a
  // lone number is a syntax error.
  if (!r.tokenizer.FetchNumber(unused, TNumberKind::Real)) return;
  double speed = 0.0;
  if (!r.tokenizer.FetchNumber(speed, TNumberKind::Integer)) {
    HpglSyntaxError(r.tokenizer.TokenText());
    return;
  }
  AddSpindleSpeed(static_cast<int32_t>(speed));
  r.tokenizer.FlushUnlessCommandPending();
  r.skipLift = false;
}

void Execute(int32_t command) {
  THpglTokenizer& t = gMultiCam.tokenizer;
  switch (command) {
    case mcPA:
      PlotPoint(false);
      break;
    case mcPR:
      PlotPoint(true);
      break;
    case mcSP:
      SelectPen();
      break;
    case mcPD:
      PlungeOrRetract(false);
      break;
    case mcPU:
      PlungeOrRetract(true);
      break;
    case mcPP:
      PenDown();
      PenUp();
      SetPenCommandMode();
      t.FlushListingLine();
      break;
    case mcDT:
      HpglDefineLabelTerminator(t);
      break;
    case mcLB:
      SkipReaderTextUpTo(static_cast<unsigned char>(t.LabelTerminator()));
      break;
    case mcTC:
      SkipReaderTextUpTo(';');
      break;
    case mcIN:
      HpglInitialize(t, gMultiCam.map);
      DropPointState();
      break;
    case mcSC:
      if (HpglScale(t, gMultiCam.map)) DropPointState();
      break;
    case mcIP:
      if (HpglInputScalingPoints(t, gMultiCam.map)) DropPointState();
      break;
    case mcCI:
      MultiCamCircle();
      break;
    case mcAA:
      MultiCamArcByCentre(true);
      break;
    case mcAR:
      MultiCamArcByCentre(false);
      break;
    case mcFC:
      MachineFunction();
      break;
    case mcZZ:
      SetMode3D();
      break;
    case mcZD:
      SetWorkingDepth();
      break;
    case mcZU:
      SetLiftHeight();
      break;
    case mcSF:
      SetSpeeds();
      break;
    case mcZO:
      SetSpindle();
      break;
    default:  // CA, LT, VS and unknown commands: their numbers are skipped
      t.SkipNumbers();
      break;
  }
}

// Commands without parameters: a number after them has nothing to continue.
bool TakesNoNumbers(int32_t command) {
  // mcNone belongs here because at the start of a file no command precedes a number.
  return command == mcNone || command == mcDT || command == mcLB || command == mcIN || command == mcTC;
}

}  // namespace

TMultiCamReader gMultiCam{THpglTokenizer(kMultiCamCommands)};

double MultiCamMoveZ(double z) {
  const TMultiCamReader& r = gMultiCam;
  const double level = r.lifted ? r.liftHeight : r.workDepth;
  return r.mode3D != 0 ? z + level : level;
}

// lastZ is left alone here; a caller that changes the programmed z stores it itself.
void MultiCamMoveTo(double x, double y, double z) {
  AddMoveXYZ(x, y, z);
  gMultiCam.lastX = x;
  gMultiCam.lastY = y;
}

void MultiCamInit() {
  TMultiCamReader& r = gMultiCam;
  r.lastCommand = mcNone;
  r.lastX = r.lastY = r.lastZ = 0.0;
  r.repeatCheck = false;
  r.mode3D = 0;
  r.lifted = false;
  r.workDepth = 0.0;
  // TLIFT is the safety distance in micrometres; format 5 has no lift of its own.
  r.liftHeight = gParamTable[param::SP].value == dfMultiCam3D
                     ? -gParamTable[param::TLIFT].value * JobFileUnitFactor() * 0.001
                     : 0.0;
  r.skipLift = false;
  StartHpglFile(r.tokenizer, r.map, false);
}

// The shared HP-GL step gets this dialect's rules as two functions: TakesNoNumbers names the
// commands a bare number cannot continue, and Execute runs one command.
int32_t MultiCamNext() { return HpglReadStep(gMultiCam.tokenizer, gMultiCam.lastCommand, TakesNoNumbers, Execute); }
