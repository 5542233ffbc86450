// The DIN/ISO reader's line input: comments, cuts, and the words of a line
// with their G and M codes.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <string_view>

#include "core/base/error_messages.h"
#include "core/base/number_text.h"
#include "core/base/param_table.h"
#include "core/link/controller_caps.h"
#include "core/params/fourth_axis.h"
#include "core/params/units.h"
#include "job/model/conversion_state.h"
#include "job/model/element_builder.h"
#include "job/readers/din_reader_state.h"
#include "job/readers/job_numbers.h"
#include "job/readers/nc_listing.h"
#include "job/readers/reader_input.h"

TDinReader gDin;

namespace {

constexpr std::size_t kValueChars = 19;
constexpr int32_t kOffForms[][2] = {{70, 77}, {80, 87}};

// Where each letter first stands in the program line (kNoLetter: nowhere),
// filled while the line is tidied, so that finding a word costs no search.
constexpr uint8_t kNoLetter = 0xFF;
static_assert(kDinLineSize <= kNoLetter, "every position of a program line fits");
std::array<uint8_t, 26> gFirstLetterAt;
// A '%' in the program line: a program start.
bool gProgramStartLine = false;

// What a character of a raw line is to the program line.
enum TCharClass : uint8_t { ccPlain, ccLetter, ccBlank, ccMark };
constexpr std::array<TCharClass, 256> kCharClasses = [] {
  std::array<TCharClass, 256> classes{};
  for (int c = 'A'; c <= 'Z'; ++c) classes[static_cast<std::size_t>(c)] = ccLetter;
  for (int c = 'a'; c <= 'z'; ++c) classes[static_cast<std::size_t>(c)] = ccLetter;
  for (const char c : {' ', '\t'}) classes[static_cast<unsigned char>(c)] = ccBlank;
  for (const char c : {'(', ';', '$', '%'}) classes[static_cast<unsigned char>(c)] = ccMark;
  return classes;
}();

bool IsValueChar(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == ','; }

// A word this dialect cannot read (a parameter, an expression, a G or M code
// it does not know, a line of plain text) must not load as a different job:
// error 45 with the line, and the conversion ends at its first such word.
void SyntaxError() {
  if (gConvertAbort) return;
  std::string line(gDin.listing, gDin.listingSize);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
  ShowError(kDinSyntaxError, 0, line.c_str());
  gConvertAbort = 1;
}

// The value characters after the letter at pos, at most kValueChars, and
// where the first comma stands among them (npos: none).
struct TValueText {
  std::string_view text;
  std::size_t comma = std::string_view::npos;
};

// A word without a digit after its letter ("X[1.75*#<scale>]", "Y#1") is a
// syntax error, not a zero. The value is at most a few characters: plain
// loops cost less than search calls.
TValueText ValueText(std::size_t pos) {
  const std::string& line = gDin.line;
  const std::size_t first = pos + 1;
  const std::size_t end = std::min(line.size(), first + kValueChars);
  TValueText value;
  bool digit = false;
  std::size_t i = first;
  for (; i < end && IsValueChar(line[i]); ++i) {
    digit = digit || IsDigit(line[i]);
    if (line[i] == ',' && value.comma == std::string_view::npos) value.comma = i - first;
  }
  if (!digit) SyntaxError();
  value.text = std::string_view(line).substr(first, i - first);
  return value;
}

bool HasOffSuffix(std::string_view text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '.' && text[i + 1] == '1') return true;
  }
  return false;
}

// "M70.1" is the off form of M70: -70.
int32_t IntValueOfText(std::size_t pos) {
  const std::string_view text = ValueText(pos).text;
  if (gConvertAbort) return 0;
  const int64_t value = ParseInteger(text);
  const int64_t signedValue = HasOffSuffix(text) ? -value : value;
  return static_cast<int32_t>(std::min<int64_t>(signedValue, std::numeric_limits<int32_t>::max()));
}

// The whole number of the word at pos. Nearly every one is a sign and a few
// digits that end the word: that one is read as it is scanned; any other
// goes through the value characters.
int32_t IntValue(std::size_t pos) {
  constexpr std::size_t kPlainDigits = 9;  // no overflow, no saturation
  const std::string& line = gDin.line;
  const std::size_t first = pos + 1;
  const std::size_t end = std::min(line.size(), first + kValueChars);
  std::size_t i = first;
  const bool negative = i < end && line[i] == '-';
  if (i < end && (line[i] == '+' || line[i] == '-')) ++i;
  int32_t value = 0;
  std::size_t digits = 0;
  for (; i < end && IsDigit(line[i]) && digits < kPlainDigits; ++i, ++digits) value = value * 10 + (line[i] - '0');
  const bool wordEnds = i == line.size() || !IsValueChar(line[i]);
  if (digits == 0 || !wordEnds || gConvertAbort) return IntValueOfText(pos);
  return negative ? -value : value;
}

// A decimal comma reads as the point.
double RealValueOfText(std::size_t pos) {
  const TValueText value = ValueText(pos);
  if (value.comma == std::string_view::npos) return ParseJobReal(value.text);
  char chars[kValueChars];
  std::copy(value.text.begin(), value.text.end(), chars);
  chars[value.comma] = '.';
  return ParseJobReal(std::string_view(chars, value.text.size()));
}

// The value of the word at pos. Nearly every value is a plain number (sign,
// digits, point, digits) with a digit and no comma: that one is read as it
// is scanned; any other goes through the value characters.
double RealValue(std::size_t pos) {
  const std::string& line = gDin.line;
  const std::size_t first = pos + 1;
  const std::size_t end = std::min(line.size(), first + kValueChars);
  std::size_t i = first;
  if (i < end && (line[i] == '+' || line[i] == '-')) ++i;
  std::size_t digits = 0;
  for (; i < end && IsDigit(line[i]); ++i) ++digits;
  if (i < end && line[i] == '.') {
    for (++i; i < end && IsDigit(line[i]); ++i) ++digits;
  }
  if (digits == 0 || (i < end && line[i] == ',')) return RealValueOfText(pos);
  return ParseJobReal(std::string_view(line).substr(first, i - first));
}

// Lines are short: a plain loop finds a later word faster than a search call.
std::size_t Find(char letter, std::size_t from = 0) {
  if (from == 0 && letter >= 'A' && letter <= 'Z') {
    const uint8_t at = gFirstLetterAt[static_cast<std::size_t>(letter - 'A')];
    return at == kNoLetter ? std::string::npos : at;
  }
  const std::string& line = gDin.line;
  for (std::size_t i = from; i < line.size(); ++i) {
    if (line[i] == letter) return i;
  }
  return std::string::npos;
}

void SetGWord(int32_t g) {
  TDinReader& d = gDin;
  if (gConvertAbort) return;
  if (g < 0 || g >= kDinGCodes) {
    SyntaxError();
    return;
  }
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
  for (const auto& range : kOffForms) {
    if (-m >= range[0] && -m <= range[1]) {
      SetMCode(-m, dmOff);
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
  std::size_t pos = Find('G');
  for (int32_t i = 0; i < kDinWordsPerLine && pos != std::string::npos; ++i) {
    SetGWord(IntValue(pos));
    pos = Find('G', pos + 1);
  }
  if ((pos = Find('F')) != std::string::npos) {
    d.fInteger = IntValue(pos);
    d.fReal = RealValue(pos);
  }
  if ((pos = Find('L')) != std::string::npos) d.subprogram = IntValue(pos);
  if ((pos = Find('P')) != std::string::npos) d.slot = IntValue(pos);
  if ((pos = Find('T')) != std::string::npos) d.tool = IntValue(pos);
  pos = Find('M');
  for (int32_t i = 0; i < kDinWordsPerLine && pos != std::string::npos; ++i) {
    SetMWord(IntValue(pos));
    pos = Find('M', pos + 1);
  }
  if ((pos = Find('S')) != std::string::npos) d.spindle = IntValue(pos);
  if ((pos = Find('E')) != std::string::npos) d.spindle = IntValue(pos);
  constexpr char kCentreLetters[] = "IJK";
  for (int32_t i = dcI; i <= dcK; ++i) {
    if ((pos = Find(kCentreLetters[i])) == std::string::npos) continue;
    d.centre[i] = RealValue(pos);
    d.centreGiven |= static_cast<uint8_t>(1u << i);
  }
  if ((pos = Find('R')) != std::string::npos) d.radius = RealValue(pos);
  if (Param(param::SINUMERIK) != 0 && (pos = Find('U')) != std::string::npos) d.radius = RealValue(pos);
  if ((pos = Find('X')) != std::string::npos) SetAxisWord(daX, RealValue(pos));
  if ((pos = Find('Y')) != std::string::npos) SetAxisWord(daY, RealValue(pos));
  if ((pos = Find('Z')) != std::string::npos) {
    const double z = RealValue(pos);
    SetAxisWord(daZ, Param(param::ZINV) != 0 ? -z : z);
  }
  const int32_t fourth = Param(param::X4PROG);
  if (gHas4thAxis != 0 && FourthAxisLetter(fourth) != '\0' &&
      (pos = Find(FourthAxisLetter(fourth))) != std::string::npos) {
    SetAxisWord(da4, RealValue(pos));
  }
}

// The program line being built from the raw characters of one line: comments
// in parentheses dropped, at most kDinLineSize of the characters left, cut at
// ';', else at '$', upper case without blanks or tabs (X 10 reads as X10).
// One pass per character, with the letter index filled on the way.
struct TLineTidy {
  bool inComment = false;
  bool cutAtSemicolon = false;
  std::size_t taken = 0;  // characters outside comments, blanks included
  std::size_t dollarAt = std::string::npos;
  std::size_t percentAt = std::string::npos;
  std::size_t size = 0;
  char chars[kDinLineSize];
};

// Characters of the raw line: all to the listing, those outside comments
// to the program line.
void TakeLineChars(std::string_view chars, TLineTidy& tidy) {
  TDinReader& d = gDin;
  const std::size_t listed = std::min(chars.size(), kDinListingSize - d.listingSize);
  if (listed != 0) std::memcpy(d.listing + d.listingSize, chars.data(), listed);
  d.listingSize += listed;
  if (tidy.cutAtSemicolon) return;
  // The state in locals: the character stores could alias it, and the
  // compiler would reload it for every character.
  bool inComment = tidy.inComment;
  std::size_t taken = tidy.taken;
  std::size_t size = tidy.size;
  char* const out = tidy.chars;
  for (const char raw : chars) {
    if (inComment) {
      inComment = raw != ')';
      continue;
    }
    const TCharClass charClass = kCharClasses[static_cast<unsigned char>(raw)];
    if (charClass == ccMark && raw == '(') {
      inComment = true;
      continue;
    }
    if (taken == static_cast<std::size_t>(kDinLineSize)) continue;
    ++taken;
    switch (charClass) {
      case ccPlain:
        break;
      case ccLetter: {
        const char upper = static_cast<char>(raw & ~0x20);
        uint8_t& at = gFirstLetterAt[static_cast<std::size_t>(upper - 'A')];
        if (at == kNoLetter) at = static_cast<uint8_t>(size);
        out[size++] = upper;
        continue;
      }
      case ccBlank:
        continue;
      case ccMark:
        if (raw == ';') {
          tidy.cutAtSemicolon = true;
          break;
        }
        if (raw == '$' && tidy.dollarAt == std::string::npos) tidy.dollarAt = size;
        if (raw == '%' && tidy.percentAt == std::string::npos) tidy.percentAt = size;
        break;
    }
    if (raw == ';') break;  // the cut: the rest of the line is gone
    out[size++] = raw;
  }
  tidy.inComment = inComment;
  tidy.taken = taken;
  tidy.size = size;
}

// The program line of the characters taken: without a ';' a '$' cuts it.
void FinishLine(TLineTidy& tidy) {
  if (!tidy.cutAtSemicolon && tidy.dollarAt != std::string::npos) {
    tidy.size = tidy.dollarAt;
    for (uint8_t& at : gFirstLetterAt) {
      if (at != kNoLetter && at >= tidy.size) at = kNoLetter;
    }
  }
  gDin.line.assign(tidy.chars, tidy.size);
  gProgramStartLine = tidy.percentAt < tidy.size;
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
  d.plane = dpXY;
  d.absolute = true;
}

int32_t DinReadLine() {
  TDinReader& d = gDin;
  d.listingSize = 0;
  d.line.clear();
  gFirstLetterAt.fill(kNoLetter);
  TLineTidy tidy;
  bool anyChar = false;
  bool lineFeed = false;
  while (!lineFeed) {
    // The buffered line in one piece; one character at a time only where
    // the push-back character or the next line is due.
    const std::string_view run = TakeReaderRun(lineFeed);
    if (!run.empty() || lineFeed) {
      anyChar = true;
      TakeLineChars(run, tidy);
      continue;
    }
    const int32_t c = NextReaderChar();
    if (c == 0) break;
    anyChar = true;
    if (c == '\n') {
      lineFeed = true;
      break;
    }
    const char ch = static_cast<char>(c);
    TakeLineChars(std::string_view(&ch, 1), tidy);
  }
  if (!anyChar) return 0;
  // A last line without line feed is executed but not listed.
  if (lineFeed) WriteNumberedListingLine(std::string_view(d.listing, d.listingSize));
  FinishLine(tidy);
  if (gProgramStartLine) {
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
