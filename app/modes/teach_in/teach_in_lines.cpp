// Formatting teach-in's program lines.
#include "modes/teach_in/teach_in_lines.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/base/geometry.h"
#include "core/params/fourth_axis.h"
#include "modes/shared/length_text.h"

namespace {

// Turns taught machine positions and button choices into program text, without keeping state
// between calls: the format, zero point and rapid flag come in with the context or as arguments.
// PositionLine and ArcLine pick the format first, then build the line from coordinates taken
// relative to the zero point. ArcLine falls back to a straight line when its three points give no
// usable circle. Where a function returns two or more lines, they are joined by LF without a final
// one.
constexpr char kAxisLetters[3] = {'X', 'Y', 'Z'};

std::string HpglPoint(const char* command, const TTeachInContext& context, const TAxes& pos) {
  char line[64];
  std::snprintf(line, sizeof line, "%s%d,%d;", command, HpglCoordinate(pos.v[0], context.zero.v[0]),
                HpglCoordinate(pos.v[1], context.zero.v[1]));
  return line;
}

std::string DrillPoint(const TTeachInContext& context, const TAxes& pos) {
  char line[64];
  // Widened before subtracting, because the difference of two 32-bit positions may not fit in 32
  // bits. Z and the fourth axis are not written.
  std::snprintf(line, sizeof line, "X%lldY%lld", static_cast<long long>(int64_t{pos.v[0]} - context.zero.v[0]),
                static_cast<long long>(int64_t{pos.v[1]} - context.zero.v[1]));
  return line;
}

std::string FourthWord(const TTeachInContext& context, const TAxes& pos) {
  return AxisWord(TeachInFourthAxisLetter(context.fourthLetterParam), pos.v[3], context.zero.v[3]);
}

// The DIN/ISO words of the axes that moved since last.
std::string ChangedAxisWords(const TTeachInContext& context, const TAxes& pos, const TAxes& last) {
  std::string words;
  for (int32_t axis = 0; axis < 3; ++axis) {
    // The comparison is with the last point, but the value counts from zero: with zero 1000, last
    // 3000 and position 5000 the word is "X4.000 ", not "X2.000 ". If nothing moved, the result is
    // empty.
    if (pos.v[axis] != last.v[axis]) words += AxisWord(kAxisLetters[axis], pos.v[axis], context.zero.v[axis]);
  }
  if (context.has4th && pos.v[3] != last.v[3]) words += FourthWord(context, pos);
  return words;
}

bool SameXY(const TAxes& a, const TAxes& b) { return a.v[0] == b.v[0] && a.v[1] == b.v[1]; }

}  // namespace

std::string AxisWord(char letter, int64_t position, int64_t reference) {
  return letter + MillimetreText(position - reference) + ' ';
}

char TeachInFourthAxisLetter(int32_t x4prog) {
  const char letter = FourthAxisLetter(x4prog);
  // A null character must not get into the program line as an axis letter.
  return letter != '\0' ? letter : 'U';
}

int32_t HpglCoordinate(int32_t position, int32_t zero) {
  // The division brings the 64-bit difference back into the 32-bit range. A difference of 2540
  // gives 101, and -30 gives -1.
  return static_cast<int32_t>((int64_t{position} - zero) / 25);
}

std::string StartLines(TTeachInFormat format) {
  switch (format) {
    case TTeachInFormat::Hpgl: return "IN;PA;PU;\nSP1;";
    case TTeachInFormat::Drill: return "%drill\nT1";
    // G90 matches the absolute coordinates written later, G71 the millimetres, and G17 the XY
    // plane in which ArcLine puts its arcs.
    default: return "%prog\nG90 G71 G17\nT1 M6";
  }
}

std::string ToolLine(TTeachInFormat format, int32_t tool) {
  char line[32];
  // Each pattern must hold exactly one %d, since the call below passes a single int.
  const char* pattern = format == TTeachInFormat::Hpgl ? "SP%d;" : format == TTeachInFormat::Drill ? "T%d" : "T%d M6";
  std::snprintf(line, sizeof line, pattern, tool);
  return line;
}

std::string EndLines(TTeachInFormat format) { return format == TTeachInFormat::Hpgl ? "PU;\nSP;" : "M30"; }

std::string FeedLine(double feed) {
  // Rounding to whole hundredths first lets a carry reach the integer part: 1.999 becomes 200 and
  // gives "F2", while 1.05 becomes 105 and gives "F1.05".
  const long long hundredths = std::llround(feed * 100.0);
  const long long whole = hundredths / 100;
  const long long rest = std::llabs(hundredths % 100);
  char line[48];
  if (rest == 0) {
    std::snprintf(line, sizeof line, "F%lld", whole);
  } else {
    // A whole part of 0 cannot carry a sign, so -0.5 (whole 0, rest 50) needs the explicit minus
    // to give "F-0.50".
    std::snprintf(line, sizeof line, "F%s%lld.%02lld", hundredths < 0 && whole == 0 ? "-" : "", whole, rest);
  }
  return line;
}

std::string PositionLine(const TTeachInContext& context, const TAxes& pos, const TAxes& last, bool allAxes) {
  switch (context.format) {
    case TTeachInFormat::Hpgl: return HpglPoint(context.rapid ? "PU" : "PD", context, pos);
    case TTeachInFormat::Drill: return DrillPoint(context, pos);
    default: break;
  }
  // Only DIN/ISO gets this far; the other two formats ignore last and allAxes.
  std::string line = context.rapid ? "G00 " : "G01 ";
  if (!allAxes) return line + ChangedAxisWords(context, pos, last);
  for (int32_t axis = 0; axis < 3; ++axis) line += AxisWord(kAxisLetters[axis], pos.v[axis], context.zero.v[axis]);
  if (context.has4th) line += FourthWord(context, pos);
  return line;
}

std::string ArcLine(const TTeachInContext& context, const TAxes& p1, const TAxes& p2, const TAxes& pos,
                    const TAxes& last) {
  const bool degenerate = SameXY(p1, p2) || SameXY(p2, pos);
  switch (context.format) {
    case TTeachInFormat::Hpgl: {
      // A via point exactly midway lies on the straight line, as with (0,0), (1000,500),
      // (2000,1000), so a pen-down line replaces the arc.
      const bool halfway = pos.v[0] - p2.v[0] == p2.v[0] - p1.v[0] && pos.v[1] - p2.v[1] == p2.v[1] - p1.v[1];
      if (degenerate || halfway) return HpglPoint("PD", context, pos);
      char line[96];
      // AT takes the via point and then the end point; the arc starts at the current pen position,
      // so p1 is not written.
      std::snprintf(line, sizeof line, "AT%d,%d,%d,%d;", HpglCoordinate(p2.v[0], context.zero.v[0]),
                    HpglCoordinate(p2.v[1], context.zero.v[1]), HpglCoordinate(pos.v[0], context.zero.v[0]),
                    HpglCoordinate(pos.v[1], context.zero.v[1]));
      return line;
    }
    case TTeachInFormat::Drill: return DrillPoint(context, pos);
    default: break;
  }
  TPointD centre{};
  double sweep = 0.0;
  const auto point = [](const TAxes& p) { return TPointD{static_cast<double>(p.v[0]), static_cast<double>(p.v[1])}; };
  // A centre beyond the machine's range is a nearly straight arc.
  const auto reachable = [](double v) { return std::isfinite(v) && std::fabs(v) < 2147483647.0; };
  // The order matters: CircleCentre has to fill centre before its range is tested. That test also
  // keeps the integer casts below defined.
  if (degenerate || !CircleCentre(point(p1), point(p2), point(pos), centre, sweep) || !reachable(centre.x) ||
      !reachable(centre.y)) {
    return "G01 " + ChangedAxisWords(context, pos, last);
  }
  // A positive sweep runs counterclockwise, which is G03.
  std::string line = sweep > 0 ? "G03 " : "G02 ";
  line += AxisWord('X', pos.v[0], context.zero.v[0]);
  line += AxisWord('Y', pos.v[1], context.zero.v[1]);
  line += AxisWord('I', static_cast<int64_t>(std::trunc(centre.x)) - p1.v[0], 0);
  line += AxisWord('J', static_cast<int64_t>(std::trunc(centre.y)) - p1.v[1], 0);
  // A changed Z turns the arc into a helix; the fourth axis is left out of arc lines.
  if (pos.v[2] != last.v[2]) line += AxisWord('Z', pos.v[2], context.zero.v[2]);
  return line;
}
