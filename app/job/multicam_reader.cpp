// The MultiCAM reader: instruction dispatch, moves with their Z handling and
// the plain commands.
#include "multicam_reader.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "conversion.h"
#include "element_builder.h"
#include "file_units.h"
#include "hpgl_reader_state.h"
#include "multicam_reader_state.h"
#include "nc_listing.h"
#include "number_text.h"
#include "param_table.h"
#include "reader_input.h"

namespace {

// Reads a MultiCAM file token by token and turns each command into moves, pen changes and machine
// functions. MultiCamInit resets the state, then each call of MultiCamNext handles one token and
// passes commands to Execute. The handlers share gMultiCam: the last position, the lifted state
// with its two Z levels, and two flags. The flag repeatCheck lets the next plot command drop a
// point equal to the current one, and skipLift suppresses the vertical lead-in of the next 3-D
// move. Numbers without a command repeat the last one, which is how coordinate lists are read.
constexpr const char* kMultiCamCommands[] = {"  ", "PA", "PR", "SP", "PD", "PU", "DT", "LB", "IN",
                                             "CA", "LT", "VS", "SC", "IP", "CI", "AA", "AR", "ZZ",
                                             "ZD", "ZU", "SF", "ZO", "TC", "FC", "PP"};
// Tokens are used directly as mc values, so the table must follow the order of that enumeration;
// this checks the count only.
static_assert(std::size(kMultiCamCommands) == mcUnknown);

constexpr int32_t kMaxDwell_ms = 32000;
constexpr int32_t kMaxSignal = 127;
constexpr int32_t kEscapeSkipLetters[] = {'@', 'H', 'I', 'M', 'N', 'P'};

bool RepeatsLastPoint(double dx, double dy) {
  // Truncation comes before the comparison, so a difference of 2.9 still counts as a repeat and
  // 3.0 does not.
  return std::abs(TruncateToInt32(dx)) <= 2 && std::abs(TruncateToInt32(dy)) <= 2;
}

// After PD, PU or PP, bare numbers are coordinates. Storing PA or PR as the last command sends
// them to PlotPoint, so PU100,200 first lifts and then moves to 100,200 in the mode in force.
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
    // The arc commands set repeatCheck, so a plot command that merely restates the arc's end adds
    // no tiny move. The flag stays set after a dropped point, and the first real move clears it.
    if (r.repeatCheck && RepeatsLastPoint(targetX - r.lastX, targetY - r.lastY)) return;
    MultiCamMoveTo(targetX, targetY, MultiCamMoveZ(0.0));
    r.repeatCheck = false;
    return;
  }
  const double targetZ = relative ? r.lastZ + z : z;
  if (r.repeatCheck && RepeatsLastPoint(targetX - r.lastX, targetY - r.lastY) &&
      TruncateToInt32(targetZ - r.lastZ) == 0) {
    return;
  }
  // The vertical lead-in above the target before a lifted move.
  if (r.lifted && !r.skipLift) AddMoveXYZ(r.lastX, r.lastY, targetZ + r.liftHeight);
  MultiCamMoveTo(targetX, targetY, MultiCamMoveZ(targetZ));
  // Keeps the programmed Z without the lift or depth level. MultiCamMoveZ adds that level for each
  // move, so storing the sum would make the next PR count it twice.
  r.lastZ = targetZ;
  r.skipLift = false;
  r.repeatCheck = false;
}

// In 2-D mode a change of state adds a vertical move at the current point, and a repeated PU or PD
// adds none. In 3-D mode only the state changes, and the next move brings the new level through
// MultiCamMoveZ.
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
  gMultiCam.tokenizer.FetchNumber(pen, TNumberKind::Integer);
  if (!IsPenUp()) PenUp();
  SelectTool(static_cast<int32_t>(pen));
  gMultiCam.repeatCheck = false;
  // The next 3-D move after a tool change goes straight to its target, without the vertical
  // lead-in.
  gMultiCam.skipLift = true;
}

void DefineLabelTerminator() {
  THpglTokenizer& t = gMultiCam.tokenizer;
  if (t.EndingSeparator() == ';') {
    t.SetLabelTerminator(kDefaultLabelTerminator);
    return;
  }
  const int32_t c = NextReaderChar();
  // At the end of the input the old terminator stays in force.
  if (c != 0) t.SetLabelTerminator(static_cast<char>(c));
}

void SkipTextUpTo(int32_t terminator) {
  int32_t c = 0;
  // The terminator itself is consumed, and the end of the input also stops the loop.
  do {
    c = NextReaderChar();
  } while (c != 0 && c != terminator);
}

void Initialize() {
  TMultiCamReader& r = gMultiCam;
  r.map.Reset();
  PenUp();
  r.repeatCheck = false;
  r.skipLift = false;
  r.tokenizer.FlushListingLine();
}

void Scale() {
  TMultiCamReader& r = gMultiCam;
  double v[4] = {};
  // SC without numbers switches scaling off; one to three numbers are a syntax error.
  if (!r.tokenizer.FetchNumber(v[0], TNumberKind::Integer)) {
    r.map.scaling = false;
    r.repeatCheck = false;
    r.skipLift = false;
    return;
  }
  for (int i = 1; i < 4; ++i) {
    if (!r.tokenizer.FetchNumber(v[i], i < 2 ? TNumberKind::Integer : TNumberKind::Real)) {
      HpglSyntaxError(r.tokenizer.TokenText());
      return;
    }
  }
  if (!r.map.SetScale(v[0], v[1], v[2], v[3])) {
    HpglSyntaxError("SC");
    return;
  }
  r.tokenizer.FlushListingLine();
}

void InputScalingPoints() {
  TMultiCamReader& r = gMultiCam;
  double v[4] = {};
  if (!r.tokenizer.FetchNumber(v[0], TNumberKind::Real)) {
    r.map.ResetScalingPoints();
    r.repeatCheck = false;
    r.skipLift = false;
    return;
  }
  if (!r.tokenizer.FetchNumber(v[1], TNumberKind::Real)) {
    HpglSyntaxError(r.tokenizer.TokenText());
    return;
  }
  // Two numbers move P1 alone and leave P2 where it was; one or three are a syntax error.
  if (!r.tokenizer.FetchNumber(v[2], TNumberKind::Real)) {
    r.map.p1 = {v[0], v[1]};
    r.repeatCheck = false;
    r.skipLift = false;
    return;
  }
  if (!r.tokenizer.FetchNumber(v[3], TNumberKind::Real)) {
    HpglSyntaxError(r.tokenizer.TokenText());
    return;
  }
  r.map.p1 = {v[0], v[1]};
  r.map.p2 = {v[2], v[3]};
  r.tokenizer.FlushListingLine();
}

// FC n [, v]: dwell, input waits and output switches.
void MachineFunction() {
  THpglTokenizer& t = gMultiCam.tokenizer;
  double number = 0.0;
  if (!t.FetchNumber(number, TNumberKind::Integer)) return;
  double valueRead = 0.0;
  if (!t.FetchNumber(valueRead, TNumberKind::Integer)) valueRead = 0.0;
  const int32_t n = static_cast<int32_t>(number);
  const int32_t v = static_cast<int32_t>(valueRead);
  // Without a second number, n is itself the dwell: FC 500 dwells 500, as does FC 100,500. Both
  // are capped at 32000.
  if (v == 0) {
    AddDwell(std::min(n, kMaxDwell_ms));
  } else {
    switch (n) {
      case 100:
        AddDwell(std::min(v, kMaxDwell_ms));
        break;
      case 101:
        AddWaitInput(std::min(v, kMaxSignal));
        break;
      // The sign carries the distinction: 101 passes the signal number positive and 102 negative,
      // as 200 and 201 do for outputs.
      case 102:
        AddWaitInput(-std::min(v, kMaxSignal));
        break;
      case 200:
        AddOutputSwitch(std::min(v, kMaxSignal));
        break;
      case 201:
        AddOutputSwitch(-std::min(v, kMaxSignal));
        break;
      default:
        break;
    }
  }
  t.FlushUnlessCommandPending();
  gMultiCam.repeatCheck = false;
}

void SkipEscapeSequence() {
  if (NextReaderChar() == 0) return;  // normally the '.' of ESC .
  const int32_t c = NextReaderChar();
  // The listed letters are followed by parameters up to a colon, which must be skipped or they
  // would be read as plot data. After another letter the sequence is already complete.
  if (std::find(std::begin(kEscapeSkipLetters), std::end(kEscapeSkipLetters), c) == std::end(kEscapeSkipLetters)) {
    return;
  }
  SkipTextUpTo(':');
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
  // A lowered tool goes to the new depth at once; a lifted one gets it with its next plunge or
  // lowered move.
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
  // The sign is turned as for the lift from TLIFT in MultiCamInit, so ZU 500 gives a level of
  // -500.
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
    // A single number serves all three speeds, while SF 20,5 gives 20, 20 and 5.
    if (!t.FetchNumber(third, TNumberKind::Real)) third = feed;
    AddSpeeds(feed, feed, third);
  }
  gMultiCam.skipLift = false;
}

void SetSpindle() {
  TMultiCamReader& r = gMultiCam;
  double unused = 0.0;
  if (!r.tokenizer.FetchNumber(unused, TNumberKind::Real)) return;
  double speed = 0.0;
  // The first number is read only to reach the speed behind it, so a lone number is an error.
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
      DefineLabelTerminator();
      break;
    case mcLB:
      // The cast keeps a terminator above 127 from turning negative where char is signed.
      SkipTextUpTo(static_cast<unsigned char>(t.LabelTerminator()));
      break;
    case mcTC:
      SkipTextUpTo(';');
      break;
    case mcIN:
      Initialize();
      break;
    case mcSC:
      Scale();
      break;
    case mcIP:
      InputScalingPoints();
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
  return command == mcNone || command == mcDT || command == mcLB || command == mcIN || command == mcTC;
}

}  // namespace

TMultiCamReader gMultiCam{THpglTokenizer(kMultiCamCommands)};

// In 2-D mode the argument is ignored and the level alone is the Z. In 3-D mode it is added: a Z
// of -200 with a lift level of -500 gives -700.
double MultiCamMoveZ(double z) {
  const TMultiCamReader& r = gMultiCam;
  const double level = r.lifted ? r.liftHeight : r.workDepth;
  return r.mode3D != 0 ? z + level : level;
}

// Records X and Y but leaves lastZ alone, because z already includes the level. Moves that change
// X or Y must end here, or later relative moves and arcs would start from a stale point.
void MultiCamMoveTo(double x, double y, double z) {
  AddMoveXYZ(x, y, z);
  gMultiCam.lastX = x;
  gMultiCam.lastY = y;
}

void MultiCamInit() {
  TMultiCamReader& r = gMultiCam;
  r.tokenizer.Reset();
  r.map = THpglMapping{};
  r.map.reduceLargeValues = false;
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
  // KR is scaled like TLIFT; the circle and arc commands take their segment count from it.
  gArcChord = gParamTable[param::KR].value * JobFileUnitFactor() * 0.001;
  EnableTransformByParams();
  StartNcListing();
}

int32_t MultiCamNext() {
  TMultiCamReader& r = gMultiCam;
  const int32_t token = r.tokenizer.NextToken();
  if (token == tkEnd) {
    if (!IsPenUp()) PenUp();
    gReaderAtEnd = 1;
    r.tokenizer.FlushListingLine();
    CloseNcListing();
    return 0;
  }
  if (token == tkEscape) {
    SkipEscapeSequence();
    return 1;
  }
  int32_t command = token;
  if (token == tkNumber) {
    command = r.lastCommand;
    // The stray number is dropped and reading goes on.
    if (TakesNoNumbers(command)) return 1;
    r.tokenizer.TakeNumberInHand();
  } else {
    // Must be set before Execute, since PD, PU and PP replace it with PA or PR. An escape sequence
    // leaves it alone, so a coordinate list can go on behind one.
    r.lastCommand = token;
  }
  Execute(command);
  r.tokenizer.DropNumberInHand();
  return 1;
}

// Both formats share one reader and start in 2-D mode until ZZ changes it; they differ only in the
// initial lift height.
void RegisterMultiCamReader() {
  RegisterFileReader(dfMultiCam3D, MultiCamInit, MultiCamNext);
  RegisterFileReader(dfMultiCam2D, MultiCamInit, MultiCamNext);
}
