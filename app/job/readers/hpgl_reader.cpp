// The HPGL reader: instruction dispatch and the plain commands.
#include "job/readers/hpgl_reader.h"

#include <iterator>

#include "job/model/element_builder.h"
#include "job/readers/hpgl_commands.h"
#include "job/readers/hpgl_reader_state.h"

namespace {

constexpr const char* kHpglCommands[] = {"  ", "PA", "PR", "SP", "PD", "PU", "DT", "LB", "IN", "CA",
                                         "LT", "VS", "SC", "IP", "CI", "AA", "AR", "FC", "PP", "AT"};
static_assert(std::size(kHpglCommands) == hcUnknown);

constexpr int32_t kHighestPen = 100;

void SetPenCommandMode() { gHpgl.lastCommand = gHpgl.map.absolute ? hcPA : hcPR; }

// The point of a PA or PR pair: mapped, checked against the last point, appended.
void PlotPair(double x, double y, bool relative) {
  THpglReader& r = gHpgl;
  r.map.ScalePoint(x, y);
  const TPointD target = relative ? TPointD{r.last.x + x, r.last.y + y} : TPointD{x, y};
  if (r.repeatCheck && HpglRepeatsLastPoint(target.x - r.last.x, target.y - r.last.y)) return;
  HpglLineTo(target);
  r.repeatCheck = false;
}

// PA and PR: one coordinate pair per call.
void PlotPoint(bool relative) {
  THpglReader& r = gHpgl;
  r.map.absolute = !relative;
  double x = 0.0;
  double y = 0.0;
  if (!r.tokenizer.TakePlainPair(x, y)) {
    if (!r.tokenizer.FetchNumber(x, TNumberKind::Real)) return;  // only the mode
    if (!r.tokenizer.FetchNumber(y, TNumberKind::Real)) {
      HpglSyntaxError(r.tokenizer.TokenText());
      return;
    }
    r.tokenizer.FlushListingLine();
  }
  PlotPair(x, y, relative);
}

void SelectPen() {
  double pen = 0.0;
  gHpgl.tokenizer.FetchNumber(pen, TNumberKind::Integer);
  int32_t n = static_cast<int32_t>(pen);
  if (n > kHighestPen) n = kMaxTool;
  if (!IsPenUp()) PenUp();
  SelectTool(n);
  gHpgl.repeatCheck = false;
}

// FC n [, v]: dwell, input waits and output switches.
void MachineFunction() {
  THpglTokenizer& t = gHpgl.tokenizer;
  int32_t n = 0;
  int32_t v = 0;
  if (!FetchMachineFunction(t, n, v)) return;
  t.FlushUnlessCommandPending();
  AddMachineFunction(n, v);
  gHpgl.repeatCheck = false;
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
      PenDown();
      PenUp();
      SetPenCommandMode();
      gHpgl.tokenizer.FlushListingLine();
      break;
    case hcDT:
      HpglDefineLabelTerminator(gHpgl.tokenizer);
      break;
    case hcLB:
      SkipReaderTextUpTo(static_cast<unsigned char>(gHpgl.tokenizer.LabelTerminator()));
      break;
    case hcIN:
      HpglInitialize(gHpgl.tokenizer, gHpgl.map);
      gHpgl.repeatCheck = false;
      break;
    case hcSC:
      if (HpglScale(gHpgl.tokenizer, gHpgl.map)) gHpgl.repeatCheck = false;
      break;
    case hcIP:
      if (HpglInputScalingPoints(gHpgl.tokenizer, gHpgl.map)) gHpgl.repeatCheck = false;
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
  return command == hcNone || command == hcDT || command == hcLB || command == hcIN;
}

}  // namespace

THpglReader gHpgl{THpglTokenizer(kHpglCommands)};

void HpglInit() {
  THpglReader& r = gHpgl;
  r.last = {0.0, 0.0};
  r.repeatCheck = false;
  // Each file starts afresh: numbers before its first command continue nothing.
  r.lastCommand = hcNone;
  StartHpglFile(r.tokenizer, r.map, true);
}

int32_t HpglNext() {
  THpglReader& r = gHpgl;
  // The commands and the pairs that continue PA or PR, nearly all of a
  // plotter file, are taken in one piece where they are plain.
  const bool plotting = r.lastCommand == hcPA || r.lastCommand == hcPR;
  double x = 0.0;
  double y = 0.0;
  const int32_t plain = r.tokenizer.TakePlainTokens(plotting, x, y);
  if (plain == THpglTokenizer::kPlainPair) {  // as PlotPoint reads them
    r.map.absolute = r.lastCommand == hcPA;
    PlotPair(x, y, r.lastCommand == hcPR);
    return 1;
  }
  if (plain != THpglTokenizer::kNoPlainToken) {
    r.lastCommand = plain;
    Execute(plain);
    return 1;
  }
  return HpglReadStep(r.tokenizer, r.lastCommand, TakesNoNumbers, Execute);
}
