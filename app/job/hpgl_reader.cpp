// The HPGL reader: instruction dispatch and the plain commands.
#include "hpgl_reader.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "conversion.h"
#include "element_builder.h"
#include "error_messages.h"
#include "file_units.h"
#include "hpgl_reader_state.h"
#include "nc_listing.h"
#include "number_text.h"
#include "param_table.h"
#include "reader_input.h"

namespace {

// Turns HPGL instructions into job elements. HpglInit prepares a file, then HpglNext is called
// until it returns 0; each call takes one token and lets Execute run the matching command, which
// fetches its own numbers from the tokenizer. The commands, including the arc commands, share
// gHpgl: the coordinate mapping, the last point in plotter units, and the command that further
// numbers continue. A syntax error sets gConvertAbort instead of returning a code.
constexpr const char* kHpglCommands[] = {"  ", "PA", "PR", "SP", "PD", "PU", "DT", "LB", "IN", "CA",
                                         "LT", "VS", "SC", "IP", "CI", "AA", "AR", "FC", "PP", "AT"};
// This catches a changed number of commands but not a changed order, and the order has to match
// the hc constants that Execute switches on.
static_assert(std::size(kHpglCommands) == hcUnknown);

constexpr int32_t kHpglSyntaxError = 8;
constexpr int32_t kHighestPen = 100;
constexpr int32_t kMaxDwell_ms = 32000;
constexpr int32_t kMaxSignal = 127;
// Escape sequences with these letters carry parameters that run up to a ':'.
constexpr int32_t kEscapeSkipLetters[] = {'@', 'H', 'I', 'M', 'N', 'P'};

// A point within 2 plotter units of the last one in X and in Y.
bool RepeatsLastPoint(double dx, double dy) {
  return std::abs(TruncateToInt32(dx)) <= 2 && std::abs(TruncateToInt32(dy)) <= 2;
}

// Coordinates may follow PD, PU or PP directly. Making PA or PR the last command lets HpglNext
// treat those numbers as points: in "PD100,200" the pen is lowered first and the pair is then
// plotted.
void SetPenCommandMode() { gHpgl.lastCommand = gHpgl.map.absolute ? hcPA : hcPR; }

// PA and PR: one coordinate pair per call.
void PlotPoint(bool relative) {
  THpglReader& r = gHpgl;
  // Set before anything is read, because ScalePoint depends on the mode and PA or PR without
  // numbers changes only the mode.
  r.map.absolute = !relative;
  double x = 0.0;
  double y = 0.0;
  if (!r.tokenizer.FetchNumber(x, TNumberKind::Real)) return;  // only the mode
  if (!r.tokenizer.FetchNumber(y, TNumberKind::Real)) {
    HpglSyntaxError(r.tokenizer.TokenText());
    return;
  }
  r.tokenizer.FlushListingLine();
  r.map.ScalePoint(x, y);
  const TPointD target = relative ? TPointD{r.last.x + x, r.last.y + y} : TPointD{x, y};
  // Arc and circle commands switch this check on, so a point that merely repeats their end adds no
  // line. A dropped point leaves the check on; the next line drawn here turns it off.
  if (r.repeatCheck && RepeatsLastPoint(target.x - r.last.x, target.y - r.last.y)) return;
  HpglLineTo(target);
  r.repeatCheck = false;
}

void SelectPen() {
  double pen = 0.0;
  gHpgl.tokenizer.FetchNumber(pen, TNumberKind::Integer);
  // Without a number pen stays 0, so a bare SP selects tool 0.
  int32_t n = static_cast<int32_t>(pen);
  if (n > kHighestPen) n = kMaxTool;
  // The pen is raised before the tool changes, so the change does not happen with the pen down.
  if (!IsPenUp()) PenUp();
  SelectTool(n);
  gHpgl.repeatCheck = false;
}

void DefineLabelTerminator() {
  THpglTokenizer& t = gHpgl.tokenizer;
  // "DT;" has no terminator character: it restores the default one.
  if (t.EndingSeparator() == ';') {
    t.SetLabelTerminator(kDefaultLabelTerminator);
    return;
  }
  // Read as a raw character because the terminator may be one the tokenizer would treat as
  // something else. At the end of input the old terminator stays.
  const int32_t c = NextReaderChar();
  if (c != 0) t.SetLabelTerminator(static_cast<char>(c));
}

void SkipLabel() {
  // The cast keeps terminator codes above 127 positive for the comparison with the characters
  // read.
  const int32_t terminator = static_cast<unsigned char>(gHpgl.tokenizer.LabelTerminator());
  int32_t c = 0;
  do {
    c = NextReaderChar();
  } while (c != 0 && c != terminator);
}

// r.last is kept, so a relative move after IN still starts from the last point drawn.
void Initialize() {
  THpglReader& r = gHpgl;
  r.map.Reset();
  PenUp();
  r.repeatCheck = false;
  r.tokenizer.FlushListingLine();
}

void Scale() {
  THpglReader& r = gHpgl;
  double v[4] = {};
  // SC without numbers switches scaling off. Once a first number is there, the other three are
  // required.
  if (!r.tokenizer.FetchNumber(v[0], TNumberKind::Integer)) {
    r.map.scaling = false;
    r.repeatCheck = false;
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
  THpglReader& r = gHpgl;
  double v[4] = {};
  if (!r.tokenizer.FetchNumber(v[0], TNumberKind::Real)) {
    r.map.ResetScalingPoints();
    r.repeatCheck = false;
    return;
  }
  if (!r.tokenizer.FetchNumber(v[1], TNumberKind::Real)) {
    HpglSyntaxError(r.tokenizer.TokenText());
    return;
  }
  // Two numbers set P1 alone and leave P2 as it was.
  if (!r.tokenizer.FetchNumber(v[2], TNumberKind::Real)) {
    r.map.p1 = {v[0], v[1]};
    r.repeatCheck = false;
    return;
  }
  // Three numbers are an error, and neither point has been changed by then.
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
  THpglTokenizer& t = gHpgl.tokenizer;
  double number = 0.0;
  if (!t.FetchNumber(number, TNumberKind::Integer)) return;
  double valueRead = 0.0;
  if (!t.FetchNumber(valueRead, TNumberKind::Integer)) valueRead = 0.0;
  t.FlushUnlessCommandPending();
  const int32_t n = static_cast<int32_t>(number);
  const int32_t v = static_cast<int32_t>(valueRead);
  // Without a second number the first is the dwell itself: FC 500 waits 500 ms, while FC 100,500
  // does the same through function 100. An explicit 0 looks the same as a missing number, so FC
  // 100,0 waits 100 ms.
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
      case 102:
        // The sign carries the opposite signal state: 102,5 passes -5 where 101,5 passes 5. Only
        // the size is capped, at 127.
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
  gHpgl.repeatCheck = false;
}

void SkipEscapeSequence() {
  if (NextReaderChar() == 0) return;  // normally the '.' of ESC .
  const int32_t c = NextReaderChar();
  // With any other letter the sequence ends at the letter itself, and reading on to a ':' would
  // swallow the commands that follow.
  if (std::find(std::begin(kEscapeSkipLetters), std::end(kEscapeSkipLetters), c) == std::end(kEscapeSkipLetters)) {
    return;
  }
  int32_t skipped = 0;
  do {
    skipped = NextReaderChar();
  } while (skipped != 0 && skipped != ':');
}

void Execute(int32_t command) {
  switch (command) {
    case hcPA:
      PlotPoint(false);
      break;
    case hcPR:
      PlotPoint(true);
      break;
    case hcSP:
      SelectPen();
      break;
    case hcPD:
      PenDown();
      SetPenCommandMode();
      break;
    case hcPU:
      PenUp();
      SetPenCommandMode();
      break;
    case hcPP:
      // Lowering and raising the pen without a move makes a dot at the current point.
      PenDown();
      PenUp();
      SetPenCommandMode();
      gHpgl.tokenizer.FlushListingLine();
      break;
    case hcDT:
      DefineLabelTerminator();
      break;
    case hcLB:
      SkipLabel();
      break;
    case hcIN:
      Initialize();
      break;
    case hcSC:
      Scale();
      break;
    case hcIP:
      InputScalingPoints();
      break;
    case hcCI:
      HpglCircle();
      break;
    case hcAA:
      HpglArcByCentre(true);
      break;
    case hcAR:
      HpglArcByCentre(false);
      break;
    case hcAT:
      HpglArcThreePoints();
      break;
    case hcFC:
      MachineFunction();
      break;
    default:  // CA, LT, VS and unknown commands: their numbers are skipped
      gHpgl.tokenizer.SkipNumbers();
      break;
  }
}

// Commands without parameters: a number after them has nothing to continue.
bool TakesNoNumbers(int32_t command) {
  // HpglNext drops such numbers, and also those that come before the first command of a file.
  return command == hcNone || command == hcDT || command == hcLB || command == hcIN;
}

}  // namespace

THpglReader gHpgl{THpglTokenizer(kHpglCommands)};

// Does not leave the calling command, so each caller has to return by itself.
void HpglSyntaxError(const char* text) {
  ShowError(kHpglSyntaxError, 0, text);
  gConvertAbort = 1;
}

// Takes plotter units that are already scaled. Lines have to be added through here so that r.last,
// the base of relative moves and arcs, stays in step with the job.
void HpglLineTo(TPointD point) {
  AddLineXY(point.x, point.y);
  gHpgl.last = point;
}

void HpglInit() {
  THpglReader& r = gHpgl;
  r.tokenizer.Reset();
  r.map = THpglMapping{};
  r.map.reduceLargeValues = true;
  r.last = {0.0, 0.0};
  r.repeatCheck = false;
  // Each file starts afresh: numbers before its first command continue nothing.
  r.lastCommand = hcNone;
  // The chord length in plotter units: KR of 50 with a unit factor of 40 gives 50 * 40 * 0.001 =
  // 2.
  gArcChord = gParamTable[param::KR].value * JobFileUnitFactor() * 0.001;
  EnableTransformByParams();
  StartNcListing();
}

// Returns 0 only at the end of the file. After a syntax error it still returns 1, so the caller
// has to watch gConvertAbort.
int32_t HpglNext() {
  THpglReader& r = gHpgl;
  const int32_t token = r.tokenizer.NextToken();
  if (token == tkEnd) {
    // A file may end with the pen down; raising it here keeps the job from ending that way.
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
    if (TakesNoNumbers(command)) return 1;
    // The token was already the first number, so it is handed back for the command's first fetch.
    // In "PA10,20,30,40" the 30 arrives here and PA runs again with 30,40.
    r.tokenizer.TakeNumberInHand();
  } else {
    // Stored before Execute, because PD, PU and PP replace it with PA or PR while they run.
    r.lastCommand = token;
  }
  Execute(command);
  // Clears a number the command did not fetch, so that it cannot turn up as a parameter of the
  // next one.
  r.tokenizer.DropNumberInHand();
  return 1;
}
