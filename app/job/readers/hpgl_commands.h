// The HP-GL commands and the instruction step the HPGL and MultiCAM readers
// share, each working on the tokenizer and mapping of the reader that calls it.
#pragma once

#include <cstdint>

#include "job/readers/hpgl_mapping.h"
#include "job/readers/hpgl_tokenizer.h"

// Error 8 with the text, and the conversion is aborted.
void HpglSyntaxError(const char* text);

// A point within 2 plotter units of the last one in X and in Y.
bool HpglRepeatsLastPoint(double dx, double dy);

// Reads count real numbers into values; a missing one is a syntax error (false).
bool FetchHpglReals(THpglTokenizer& t, double* values, int count);
// The optional chord angle of CI, AA and AR is read and not used.
void SkipHpglChordAngle(THpglTokenizer& t);
// CI: the radius (a syntax error without it) and the unused chord angle;
// the listing line is written unless a command follows on it.
bool FetchHpglCircleRadius(THpglTokenizer& t, double& radius);
// AA and AR: the centre (absolute for AA) relative to the current point and
// the swept angle in degrees, then the unused chord angle; the listing line is
// written unless a command follows on it. False after a syntax error.
struct THpglArcArgs {
  double dx = 0.0;
  double dy = 0.0;
  double angle = 0.0;
};
bool FetchHpglArcByCentre(THpglTokenizer& t, const THpglMapping& map, bool absoluteCentre, THpglArcArgs& arc);

// The frame of CI and of AA/AR that the HPGL and MultiCAM readers share: the
// arguments are read, the points are made with the mapping in relative mode,
// and a PA/PR point after the command that nearly repeats the last one is
// dropped. CI draws only a radius that is not zero in plotter units:
// draw(radius, plotterRadius). AA/AR: draw(arc). False after a syntax error.
template <typename Reader, typename Draw>
bool RunHpglCircle(Reader& r, Draw draw) {
  double radius = 0.0;
  if (!FetchHpglCircleRadius(r.tokenizer, radius)) return false;
  const bool savedMode = r.map.absolute;
  r.map.absolute = false;
  const double plotterRadius = r.map.ScaleLengthX(radius);
  if (plotterRadius != 0.0) draw(radius, plotterRadius);
  r.map.absolute = savedMode;
  r.repeatCheck = true;
  return true;
}

template <typename Reader, typename Draw>
bool RunHpglArcByCentre(Reader& r, bool absoluteCentre, Draw draw) {
  THpglArcArgs arc;
  if (!FetchHpglArcByCentre(r.tokenizer, r.map, absoluteCentre, arc)) return false;
  const bool savedMode = r.map.absolute;
  r.map.absolute = false;
  draw(arc);
  r.map.absolute = savedMode;
  r.repeatCheck = true;
  return true;
}

// DT: the next character ends labels; "DT;" restores the default terminator.
void HpglDefineLabelTerminator(THpglTokenizer& t);
// Skips characters up to the terminator or the end of the input (LB, TC).
void SkipReaderTextUpTo(int32_t terminator);
// Skips an escape sequence; the device controls with parameters run to ':'.
void SkipHpglEscapeSequence();

// IN: the mapping's defaults, the pen up and the listing line written. The
// caller drops its own per-point state.
void HpglInitialize(THpglTokenizer& t, THpglMapping& map);
// SC and IP. True when the command switched scaling or the second scaling
// point off, or only set P1: the caller then drops its repeat check.
bool HpglScale(THpglTokenizer& t, THpglMapping& map);
bool HpglInputScalingPoints(THpglTokenizer& t, THpglMapping& map);

// FC n [, v]: reads n and the optional v (0 without it); false without n.
bool FetchMachineFunction(THpglTokenizer& t, int32_t& number, int32_t& value);
// FC n, v: the dwell, input wait or output switch it stands for.
void AddMachineFunction(int32_t number, int32_t value);

// The start of a file for either reader: tokenizer and mapping afresh, the
// arc chord from KR, the parameter transform and the NC listing.
void StartHpglFile(THpglTokenizer& t, THpglMapping& map, bool reduceLargeValues);

// The end of the input: the pen goes up and the listing is closed; 0.
int32_t HpglEndOfInput(THpglTokenizer& t);

// One instruction: a command, or numbers that continue lastCommand (unless
// takesNoNumbers says it has none), runs through execute. 0 at the end of the
// input, 1 otherwise. A template, so that each reader's dispatch is called
// directly for every instruction.
template <typename TakesNoNumbers, typename Execute>
int32_t HpglReadStep(THpglTokenizer& t, int32_t& lastCommand, TakesNoNumbers takesNoNumbers, Execute execute) {
  const int32_t token = t.NextToken();
  if (token == tkEnd) return HpglEndOfInput(t);
  if (token == tkEscape) {
    SkipHpglEscapeSequence();
    return 1;
  }
  int32_t command = token;
  if (token == tkNumber) {
    command = lastCommand;
    if (takesNoNumbers(command)) return 1;
    t.TakeNumberInHand();
  } else {
    lastCommand = token;
  }
  execute(command);
  t.DropNumberInHand();
  return 1;
}
