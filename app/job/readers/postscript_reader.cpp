// The PostScript reader: line reading, sections, path operators, the matrix
// line and colours.
#include "job/readers/postscript_reader.h"

#include <array>
#include <cmath>
#include <string_view>

#include "core/base/number_text.h"
#include "core/base/param_table.h"
#include "job/model/conversion_state.h"
#include "job/model/element_builder.h"
#include "job/readers/forced_resolution.h"
#include "job/readers/postscript_paths.h"
#include "job/readers/job_numbers.h"
#include "job/readers/reader_input.h"

namespace {

constexpr int32_t kLineSize = 250;
constexpr int32_t kMaxOperands = 8;
constexpr int32_t kPointResolution = 6;  // "1/72 mil": a PostScript point is 1000 units
constexpr double kUnitsPerPoint = 1000.0;

struct TPostScriptReader {
  char line[kLineSize] = {};
  int32_t length = 0;
  bool started = false;
  int32_t sectionDepth = 0;
  TPointD current{0.0, 0.0};
  TPsMatrix matrix;
};
TPostScriptReader gPs;

// The operands of a line: up to kMaxOperands texts.
struct TOperands {
  std::array<std::string_view, kMaxOperands> text{};
  int32_t count = 0;
  double Value(int32_t i) const { return i < count ? ParseJobReal(text[static_cast<std::size_t>(i)]) : 0.0; }
};

TOperands SplitOperands(std::string_view text, std::string_view separators) {
  TOperands operands;
  std::size_t at = 0;
  while (operands.count < kMaxOperands) {
    at = text.find_first_not_of(separators, at);
    if (at == std::string_view::npos) break;
    const std::size_t end = text.find_first_of(separators, at);
    operands.text[static_cast<std::size_t>(operands.count++)] = text.substr(at, end - at);
    if (end == std::string_view::npos) break;
    at = end;
  }
  return operands;
}

// The first call of a conversion skips everything before the first "%".
bool PsReadLine() {
  TPostScriptReader& ps = gPs;
  ps.length = 0;
  int32_t c = NextReaderChar();
  if (!ps.started) {
    while (c != 0 && c != '%') c = NextReaderChar();
    ps.started = true;
  }
  if (c == 0) return false;
  // A longer line is cut; its rest is read as the next line.
  while (c != 0 && c != '\n') {
    ps.line[ps.length++] = static_cast<char>(c);
    if (ps.length == kLineSize) break;
    c = NextReaderChar();
  }
  return true;
}

// The pair at operands i, i + 1 in file units.
TPointD MappedPoint(const TOperands& operands, int32_t i) {
  double x = operands.Value(i);
  double y = operands.Value(i + 1);
  PsApplyMatrix(gPs.matrix, x, y);
  return {x * kUnitsPerPoint, y * kUnitsPerPoint};
}

// A point the matrix took beyond the double range cannot be drawn.
bool IsFinite(TPointD p) { return std::isfinite(p.x) && std::isfinite(p.y); }

void MoveOrLine(const TOperands& operands, bool draw) {
  if (operands.count < 2) return;
  for (char c : operands.text[1]) {
    if (!IsNumberChar(c)) return;
  }
  const TPointD point = MappedPoint(operands, 0);
  if (!IsFinite(point)) return;
  if (draw) {
    PenDown();
  } else {
    PenUp();
  }
  gPs.current = point;
  AddLineXY(point.x, point.y);
}

// c: P1 P2 P3; v: the current point is P1; y: P3 is also P2.
void Curve(const TOperands& operands, char op) {
  PenDown();
  const int32_t needed = op == 'c' ? 6 : 4;
  if (operands.count < needed) return;
  const TPointD p0 = gPs.current;
  TPointD p1 = p0;
  TPointD p2{};
  TPointD p3{};
  if (op == 'c') {
    p1 = MappedPoint(operands, 0);
    p2 = MappedPoint(operands, 2);
    p3 = MappedPoint(operands, 4);
  } else if (op == 'v') {
    p2 = MappedPoint(operands, 0);
    p3 = MappedPoint(operands, 2);
  } else {
    p1 = MappedPoint(operands, 0);
    p3 = MappedPoint(operands, 2);
    p2 = p3;
  }
  if (!IsFinite(p1) || !IsFinite(p2) || !IsFinite(p3)) return;
  PsBezier(p0, p1, p2, p3, 0, PsBezierMaxLevel(gParamTable[param::KR].value));
  gPs.current = p3;
}

void ColourTool(const TOperands& operands) {
  const double cmyk[4] = {operands.Value(0), operands.Value(1), operands.Value(2), operands.Value(3)};
  SelectToolByColour(cmyk);
}

void PathLine(std::string_view text) {
  // The operator is the last character, after a blank.
  if (text.size() < 2 || text[text.size() - 2] != ' ') return;
  const char op = static_cast<char>(text.back() | 0x20);  // either case
  const TOperands operands = SplitOperands(text.substr(0, text.size() - 2), " \t,");
  switch (op) {
    case 'm':
      MoveOrLine(operands, false);
      break;
    case 'l':
      MoveOrLine(operands, true);
      break;
    case 'c':
    case 'v':
    case 'y':
      Curve(operands, op);
      break;
    case 'k':
      ColourTool(operands);
      break;
    default:
      break;
  }
}

void MatrixLine(std::string_view text) {
  const TOperands operands = SplitOperands(text, " \t,[");
  TPsMatrix matrix;
  for (int32_t i = 0; i < 6; ++i) {
    if (i >= operands.count || !IsNumberChar(operands.text[static_cast<std::size_t>(i)].front())) return;
    matrix.m[i] = operands.Value(i);
  }
  gPs.matrix = matrix;
}

}  // namespace

void PostScriptInit() {
  gPs = TPostScriptReader{};
  // No NC listing: a line count left by the file before would show its listing.
  gSourceLine = 0;
  if (gParamTable[param::NOAMAI].value == 0) ForceJobResolution(kPointResolution);
  EnableTransformByParams();
}

int32_t PostScriptNext() {
  TPostScriptReader& ps = gPs;
  if (!PsReadLine()) {
    gReaderAtEnd = 1;
    return 0;
  }
  const std::string_view text(ps.line, static_cast<std::size_t>(ps.length));
  if (text.find("%Begin") != std::string_view::npos) {
    ++ps.sectionDepth;
  } else if (text.find("%End") != std::string_view::npos && ps.sectionDepth > 0) {
    --ps.sectionDepth;
  }
  if (ps.sectionDepth > 0 || text.empty()) return 1;
  if (IsDigit(text.front()) || text.front() == '-') {
    PathLine(text);
  } else if (text.front() == '[' && text.ends_with("tm")) {
    MatrixLine(text);
  }
  return 1;
}
