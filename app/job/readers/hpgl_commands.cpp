// The HP-GL commands and the instruction step the HPGL and MultiCAM readers share.
#include "job/readers/hpgl_commands.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "core/base/error_messages.h"
#include "core/base/number_text.h"
#include "core/base/param_table.h"
#include "job/model/conversion_state.h"
#include "job/model/element_builder.h"
#include "job/model/file_units.h"
#include "job/readers/nc_listing.h"
#include "job/readers/reader_input.h"

namespace {

// A longer dwell is cut to this limit and the job goes on, whereas a signal number past its own
// limit ends the conversion.
constexpr int32_t kMaxDwell_ms = 32000;
constexpr int32_t kMaxSignal = 127;
// After ESC and the point, these characters start a sequence that runs up to a colon; after any
// other one the sequence is already over.
constexpr int32_t kEscapeSkipLetters[] = {'@', 'H', 'I', 'M', 'N', 'P'};

}  // namespace

// Only shows the error and sets the abort flag, so the caller must still return by itself.
void HpglSyntaxError(const char* text) {
  ShowError(kHpglSyntaxError, 0, text);
  gConvertAbort = 1;
}

// Both differences must be small. They are truncated first, so an offset of 2.9 still counts as a
// repeat and 3.0 does not.
bool HpglRepeatsLastPoint(double dx, double dy) {
  return std::abs(TruncateToInt32(dx)) <= 2 && std::abs(TruncateToInt32(dy)) <= 2;
}

bool FetchHpglReals(THpglTokenizer& t, double* values, int count) {
  for (int i = 0; i < count; ++i) {
    if (!t.FetchNumber(values[i], TNumberKind::Real)) {
      HpglSyntaxError(t.TokenText());
      return false;
    }
  }
  return true;
}

// The chord angle is optional, so a failed fetch is no error. Its value is dropped because the arc
// points take their chord length from gArcChord.
void SkipHpglChordAngle(THpglTokenizer& t) {
  double unused = 0.0;
  t.FetchNumber(unused, TNumberKind::Real);
}

// For an absolute centre, map.user must still be the start of the arc: with user.x at 100, a
// centre X of 150 gives dx = 50.
bool FetchHpglArcByCentre(THpglTokenizer& t, const THpglMapping& map, bool absoluteCentre, THpglArcArgs& arc) {
  double v[3] = {};
  if (!FetchHpglReals(t, v, 3)) return false;
  SkipHpglChordAngle(t);
  arc.dx = absoluteCentre ? v[0] - map.user.x : v[0];
  arc.dy = absoluteCentre ? v[1] - map.user.y : v[1];
  arc.angle = v[2];
  t.FlushUnlessCommandPending();
  return true;
}

bool FetchHpglCircleRadius(THpglTokenizer& t, double& radius) {
  if (!t.FetchNumber(radius, TNumberKind::Integer)) {
    HpglSyntaxError(t.TokenText());
    return false;
  }
  SkipHpglChordAngle(t);
  t.FlushUnlessCommandPending();
  return true;
}

// The new terminator is read past the tokenizer, as the single raw character that follows. At the
// end of the input the old one stays.
void HpglDefineLabelTerminator(THpglTokenizer& t) {
  // "DT;" has no terminator character: it restores the default one.
  if (t.EndingSeparator() == ';') {
    t.SetLabelTerminator(kDefaultLabelTerminator);
    return;
  }
  const int32_t c = NextReaderChar();
  if (c != 0) t.SetLabelTerminator(static_cast<char>(c));
}

// The terminator is consumed too. The end of the input also stops the loop, so an unclosed text
// cannot hang the reader.
void SkipReaderTextUpTo(int32_t terminator) {
  int32_t c = 0;
  do {
    c = NextReaderChar();
  } while (c != 0 && c != terminator);
}

void SkipHpglEscapeSequence() {
  if (NextReaderChar() == 0) return;  // normally the '.' of ESC .
  const int32_t c = NextReaderChar();
  if (std::find(std::begin(kEscapeSkipLetters), std::end(kEscapeSkipLetters), c) == std::end(kEscapeSkipLetters)) {
    return;
  }
  SkipReaderTextUpTo(':');
}

void HpglInitialize(THpglTokenizer& t, THpglMapping& map) {
  map.Reset();
  PenUp();
  t.FlushListingLine();
}

// True means that no number followed and scaling is now off. False covers both a complete scale
// and an error, which only gConvertAbort tells apart.
bool HpglScale(THpglTokenizer& t, THpglMapping& map) {
  double v[4] = {};
  if (!t.FetchNumber(v[0], TNumberKind::Integer)) {
    map.scaling = false;
    return true;
  }
  for (int i = 1; i < 4; ++i) {
    if (!t.FetchNumber(v[i], i < 2 ? TNumberKind::Integer : TNumberKind::Real)) {
      HpglSyntaxError(t.TokenText());
      return false;
    }
  }
  if (!map.SetScale(v[0], v[1], v[2], v[3])) {
    HpglSyntaxError("SC");
    return false;
  }
  t.FlushListingLine();
  return false;
}

bool HpglInputScalingPoints(THpglTokenizer& t, THpglMapping& map) {
  double v[4] = {};
  if (!t.FetchNumber(v[0], TNumberKind::Real)) {
    map.ResetScalingPoints();
    return true;
  }
  if (!t.FetchNumber(v[1], TNumberKind::Real)) {
    HpglSyntaxError(t.TokenText());
    return false;
  }
  // Two numbers are a complete form that moves P1 alone. Neither point is written before its pair
  // is complete, so a refused command leaves both unchanged.
  if (!t.FetchNumber(v[2], TNumberKind::Real)) {
    map.p1 = {v[0], v[1]};
    return true;
  }
  if (!t.FetchNumber(v[3], TNumberKind::Real)) {
    HpglSyntaxError(t.TokenText());
    return false;
  }
  map.p1 = {v[0], v[1]};
  map.p2 = {v[2], v[3]};
  t.FlushListingLine();
  return false;
}

bool FetchMachineFunction(THpglTokenizer& t, int32_t& number, int32_t& value) {
  double numberRead = 0.0;
  if (!t.FetchNumber(numberRead, TNumberKind::Integer)) return false;
  double valueRead = 0.0;
  // A missing value becomes 0, which AddMachineFunction takes as a plain dwell: a lone 500 waits
  // 500 ms.
  if (!t.FetchNumber(valueRead, TNumberKind::Integer)) valueRead = 0.0;
  number = static_cast<int32_t>(numberRead);
  value = static_cast<int32_t>(valueRead);
  return true;
}

void AddMachineFunction(int32_t number, int32_t value) {
  if (value == 0) {
    AddDwell(std::min(number, kMaxDwell_ms));
    return;
  }
  // The function says which way a signal goes: a negative number would turn
  // it round (an output's off into on, a wait for low into one for high),
  // and the lowest has no negation at all. A number past the last signal
  // would act on the last one instead of the one the file names.
  const bool signal = number == 101 || number == 102 || number == 200 || number == 201;
  // Functions 102 and 201 pass their number on negated: 5 goes out as -5, while -5 would come out
  // as 5 and is refused.
  if ((signal && value > kMaxSignal) || ((number == 102 || number == 201) && value < 0)) {
    HpglSyntaxError("FC");
    return;
  }
  switch (number) {
    case 100:
      AddDwell(std::min(value, kMaxDwell_ms));
      break;
    case 101:
      AddWaitInput(std::min(value, kMaxSignal));
      break;
    case 102:
      AddWaitInput(-std::min(value, kMaxSignal));
      break;
    case 200:
      AddOutputSwitch(std::min(value, kMaxSignal));
      break;
    case 201:
      AddOutputSwitch(-std::min(value, kMaxSignal));
      break;
    // An unknown function with a value is skipped without an error.
    default:
      break;
  }
}

void StartHpglFile(THpglTokenizer& t, THpglMapping& map, bool reduceLargeValues) {
  t.Reset();
  // The mapping is replaced as a whole, so reduceLargeValues must be set after it.
  map = THpglMapping{};
  map.reduceLargeValues = reduceLargeValues;
  // Set before the first arc, since the segment count depends on it: KR = 50 with a unit factor of
  // 40 gives a chord of 2.
  gArcChord = gParamTable[param::KR].value * JobFileUnitFactor() * 0.001;
  EnableTransformByParams();
  StartNcListing();
}

int32_t HpglEndOfInput(THpglTokenizer& t) {
  if (!IsPenUp()) PenUp();
  gReaderAtEnd = 1;
  // The pending line must reach the listing before it is closed.
  t.FlushListingLine();
  CloseNcListing();
  return 0;
}
