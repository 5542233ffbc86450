// The DIN/ISO reader's words of a line, with their G and M codes, taken from
// the decoded line.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "core/base/error_messages.h"
#include "core/base/param_table.h"
#include "core/link/controller_caps.h"
#include "core/params/fourth_axis.h"
#include "core/params/units.h"
#include "job/model/conversion_state.h"
#include "job/model/element_builder.h"
#include "job/readers/din_line_ahead.h"
#include "job/readers/din_reader_state.h"
#include "job/readers/nc_listing.h"

TDinReader gDin;

namespace {

// The words of the line being executed, and the index of each letter's
// first word among them: finding a word costs no search.
const TDinWordValue* gWords = nullptr;
std::size_t gWordCount = 0;
const uint8_t* gFirstWord = nullptr;

constexpr int32_t kOffForms[][2] = {{70, 77}, {80, 87}};

// A word this dialect cannot read (a parameter, an expression, a G or M code
// it does not know, a line of plain text) must not load as a different job:
// error 45 with the line, and the conversion ends at its first such word.
// prefix: what the message names before the line (a refused code), or nothing.
void SyntaxError(const std::string& prefix = {}) {
  if (gConvertAbort) return;
  std::string line = prefix + std::string(gDin.listing);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
  ShowError(kDinSyntaxError, 0, line.c_str());
  gConvertAbort = 1;
}

// Codes of the wider G-code family that would make the machined part differ
// from the program if they were taken as do-nothing motion codes: cutter
// radius compensation (G41, G42), tool-length offsets (G43..G48), canned
// cycles (G73, G74, G76, G81..G89), coordinate rotation (G68), scaling
// (G51), polar words (G16), shifted or machine coordinates (G52, G53, G92),
// splines, pockets and threads (G5, G12, G13, G33). Their cancels (G40, G49,
// G50, G69, G80, G15) and the feed and path-control modes (G61, G64, G93..G95)
// change nothing of the path and stay ignored.
constexpr int32_t kRefusedGCodes[] = {5,  12, 13, 16, 33, 41, 42, 43, 44, 45, 46, 47, 48, 51, 52, 53,
                                      68, 73, 74, 76, 81, 82, 83, 84, 85, 86, 87, 88, 89, 92};

bool Refused(int32_t g) { return std::find(std::begin(kRefusedGCodes), std::end(kRefusedGCodes), g) != std::end(kRefusedGCodes); }

// The first word of letter (A..Z); nullptr without one.
const TDinWordValue* Find(char letter) {
  const uint8_t index = gFirstWord[static_cast<std::size_t>(letter - 'A')];
  return index == kDinNoWord ? nullptr : &gWords[index];
}

// The next word of the same letter after word; nullptr without one.
const TDinWordValue* FindNext(const TDinWordValue* word) {
  const TDinWordValue* const end = gWords + gWordCount;
  for (const TDinWordValue* next = word + 1; next < end; ++next) {
    if (next->letter == word->letter) return next;
  }
  return nullptr;
}

// The whole number of word; 0 once the conversion has ended.
int32_t IntValue(const TDinWordValue* word) {
  if (!word->digit) SyntaxError();
  return gConvertAbort ? 0 : word->intValue;
}

double RealValue(const TDinWordValue* word) {
  if (!word->digit) SyntaxError();
  return word->realValue;
}

void SetGWord(int32_t g) {
  TDinReader& d = gDin;
  if (gConvertAbort) return;
  if (g < 0 || g >= kDinGCodes) {
    SyntaxError();
    return;
  }
  if (Refused(g)) {
    // Named with its line: the message says which code the program needs.
    SyntaxError("G" + std::to_string(g) + " : ");
    return;
  }
  // Inch and millimetres as most G-code writes them; no program of this
  // dialect can rely on G20 and G21 doing nothing. That family's feeds come
  // with its units: under G20 an F word is in inches too (Settings).
  if (g == 20) {
    d.g20 = true;
    g = 70;
  }
  if (g == 21) g = 71;
  d.g[g] = true;
  if (d.gCodeCount < kDinWordsPerLine) d.gCodesSet[d.gCodeCount] = static_cast<uint8_t>(g);
  ++d.gCodeCount;
  switch (g) {
    case 4: case 10: case 17: case 18: case 19: case 54: case 55: case 56: case 57: case 58: case 59:
    case 70: case 71: case 98:
      d.gSettingCode = true;
      break;
    case 90:
      d.absolute = true;
      AddCoordinateMode(1);
      break;
    case 91:
      d.absolute = false;
      AddCoordinateMode(0);
      std::fill(std::begin(d.axis), std::end(d.axis), 0.0);
      d.axisMask = 0;
      d.axisWords = false;
      break;
    default:  // G0..G3, G28 and every code without a meaning here
      d.motion = g;
      break;
  }
}

void SetMCode(int32_t code, TDinMState state) {
  TDinReader& d = gDin;
  d.m[code] = state;
  if (d.mCodeCount < kDinWordsPerLine) d.mCodesSet[d.mCodeCount] = static_cast<uint8_t>(code);
  ++d.mCodeCount;
}

void SetMWord(int32_t m) {
  if (gConvertAbort) return;
  if (m >= 0 && m < kDinMCodes) {
    SetMCode(m, dmOn);
    return;
  }
  // Negated in 64 bits: the lowest M word of 32 has no counterpart there.
  const int64_t off = -int64_t{m};
  for (const auto& range : kOffForms) {
    if (off >= range[0] && off <= range[1]) {
      SetMCode(static_cast<int32_t>(off), dmOff);
      return;
    }
  }
  SyntaxError();
}

void SetAxisWord(int32_t axis, double value) {
  gDin.axis[axis] = value;
  gDin.axisMask |= kDinAxisBit[axis];
  gDin.axisWords = true;
}

void ReadWords() {
  TDinReader& d = gDin;
  const TDinWordValue* word = Find('G');
  for (int32_t i = 0; i < kDinWordsPerLine && word != nullptr; ++i) {
    SetGWord(IntValue(word));
    word = FindNext(word);
  }
  // Words past the fifth take no effect, but a refused code among them must
  // not pass unnoticed.
  for (; word != nullptr && !gConvertAbort; word = FindNext(word)) {
    if (word->digit && Refused(word->intValue)) SyntaxError("G" + std::to_string(word->intValue) + " : ");
  }
  if ((word = Find('F')) != nullptr) {
    d.fInteger = IntValue(word);
    d.fReal = RealValue(word);
  }
  if ((word = Find('L')) != nullptr) d.subprogram = IntValue(word);
  if ((word = Find('P')) != nullptr) d.slot = IntValue(word);
  if ((word = Find('T')) != nullptr) d.tool = IntValue(word);
  word = Find('M');
  for (int32_t i = 0; i < kDinWordsPerLine && word != nullptr; ++i) {
    SetMWord(IntValue(word));
    word = FindNext(word);
  }
  if ((word = Find('S')) != nullptr) d.spindle = IntValue(word);
  if ((word = Find('E')) != nullptr) d.spindle = IntValue(word);
  constexpr char kCentreLetters[] = "IJK";
  for (int32_t i = dcI; i <= dcK; ++i) {
    if ((word = Find(kCentreLetters[i])) == nullptr) continue;
    d.centre[i] = RealValue(word);
    d.centreGiven |= static_cast<uint8_t>(1u << i);
  }
  if ((word = Find('R')) != nullptr) d.radius = RealValue(word);
  if (Param(param::SINUMERIK) != 0 && (word = Find('U')) != nullptr) d.radius = RealValue(word);
  if ((word = Find('X')) != nullptr) SetAxisWord(daX, RealValue(word));
  if ((word = Find('Y')) != nullptr) SetAxisWord(daY, RealValue(word));
  if ((word = Find('Z')) != nullptr) {
    const double z = RealValue(word);
    SetAxisWord(daZ, Param(param::ZINV) != 0 ? -z : z);
  }
  const int32_t fourth = Param(param::X4PROG);
  if (gHas4thAxis != 0 && FourthAxisLetter(fourth) != '\0' && (word = Find(FourthAxisLetter(fourth))) != nullptr) {
    SetAxisWord(da4, RealValue(word));
  }
}

// Every entry of the G and M tables off.
void ClearCodeTables() {
  TDinReader& d = gDin;
  std::fill(std::begin(d.g), std::end(d.g), false);
  std::fill(std::begin(d.m), std::end(d.m), dmNone);
  d.gCodeCount = 0;
  d.mCodeCount = 0;
}

}  // namespace

void DinClearLineWords() {
  TDinReader& d = gDin;
  if (d.gCodeCount > kDinWordsPerLine || d.mCodeCount > kDinWordsPerLine) {
    ClearCodeTables();
  } else {
    for (int32_t i = 0; i < d.gCodeCount; ++i) d.g[d.gCodesSet[i]] = false;
    for (int32_t i = 0; i < d.mCodeCount; ++i) d.m[d.mCodesSet[i]] = dmNone;
    d.gCodeCount = 0;
    d.mCodeCount = 0;
  }
  d.gSettingCode = false;
  d.g20 = false;
  d.fInteger = 0;
  d.fReal = 0.0;
  d.spindle = 0;
  d.subprogram = 0;
  std::fill(std::begin(d.centre), std::end(d.centre), 0.0);
  d.centreGiven = 0;
  std::fill(std::begin(d.axis), std::end(d.axis), 0.0);
  d.axisMask = 0;
  d.axisWords = false;
}

void DinResetProgramWords() {
  TDinReader& d = gDin;
  ClearCodeTables();
  DinClearLineWords();
  d.slot = 0;
  d.radius = 0.0;
  d.motion = 0;
  d.inch = false;
  d.inchFeed = false;
  d.plane = dpXY;
  d.absolute = true;
}

int32_t DinReadLine() {
  TDinReader& d = gDin;
  const TDinLineBatch* batch = nullptr;
  const TDinLineRecord* record = nullptr;
  if (!NextDinLine(batch, record)) {
    d.listing = {};
    // Without memory for its lines the file must not load as one without data.
    if (DinLinesOutOfMemory() && !gConvertAbort) {
      ShowError(kOutOfMemoryError, 0, nullptr);
      gConvertAbort = 1;
    }
    return 0;
  }
  d.listing = batch->Listing(*record);
  gWords = batch->Words(*record);
  gWordCount = record->wordCount;
  gFirstWord = record->firstWord.data();
  // A last line without line feed is executed but not listed.
  if (record->lineFeed) WriteNumberedListingLine(d.listing);
  if (record->programStart) {
    // A program start: absolute millimetres in the XY plane, as with G90.
    DinResetProgramWords();
    AddCoordinateMode(1);
    return 1;
  }
  ReadWords();
  return 1;
}

double DinMicronsToUnits(double n_um) { return gDin.inch ? n_um / 25400.0 : n_um * 0.001; }

double DinAxisValue(int32_t axis) {
  const TDinReader& d = gDin;
  if ((d.axisMask & kDinAxisBit[axis]) != 0) return d.axis[axis];
  return d.absolute ? DinMicronsToUnits(d.pos_um[axis]) : 0.0;
}
