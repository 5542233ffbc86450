// NCP move words, linear moves, speeds and the drilling cycle.
#include <algorithm>
#include <limits>
#include <string_view>

#include "core/base/number_text.h"
#include "core/base/param_table.h"
#include "job/model/element_builder.h"
#include "job/readers/job_numbers.h"
#include "job/readers/ncp_reader.h"
#include "job/readers/ncp_reader_state.h"

namespace {

// The mask bits name the axes a line wrote, not those that changed: X0 at position 0 still sets
// bit 1.
constexpr uint32_t kMaskX = 1u;
constexpr uint32_t kMaskY = 2u;
constexpr uint32_t kMaskZ = 4u;
constexpr uint32_t kMask4 = 8u;
constexpr double kSpeedScale = 0.001;

bool ZInverted() { return gParamTable[param::ZINV].value != 0; }

// Tells a number from a bare letter or sign: "-" has no digit, "-5" has one.
bool HasDigit(std::string_view text) {
  return text.find_first_of("0123456789") != std::string_view::npos;
}

// Calls f(letter, number text) for each operand: a letter and its number. A
// letter without digits is passed over: read as 0 it would send an axis to zero.
template <typename F>
void ForEachOperand(std::string_view operands, std::string_view separators, F f) {
  // A blank between letter and number breaks the pair: "X 100" gives the word "X", which is passed
  // over, and the word "100", which arrives as letter '1' with "00" and matches no case in the
  // callers.
  std::size_t at = 0;
  for (;;) {
    at = operands.find_first_not_of(separators, at);
    if (at == std::string_view::npos) return;
    const std::size_t end = operands.find_first_of(separators, at);
    const std::string_view word = operands.substr(at, end - at);
    // The word holds at least one character, since at stands on a non-separator, so front() and
    // substr(1) are valid.
    if (HasDigit(word.substr(1))) f(word.front(), word.substr(1));
    if (end == std::string_view::npos) return;
    at = end;
  }
}

// Takes X, Y and the fourth axis from gNcp.pos_um and does not store z there. A caller that
// changes those axes or the final height must write pos_um itself.
void AppendZMove(double z) {
  const double* p = gNcp.pos_um;
  AddAxisMove(p[naX], p[naY], z, p[na4], static_cast<int32_t>(kMaskZ));
}

}  // namespace

// Axes without a word keep their start value, and a repeated letter overwrites the earlier one.
// With a length factor of 1000, X12.5 becomes 12500.
TNcpWords ReadNcpWords(std::string_view operands, const double (&start)[4]) {
  TNcpWords words{{start[0], start[1], start[2], start[3]}};
  ForEachOperand(operands, " \t,", [&words](char letter, std::string_view number) {
    const double value = ParseJobReal(number);
    switch (letter) {
      case 'X':
        words.axis[naX] = value * gNcpLengthFactor;
        words.mask |= kMaskX;
        break;
      case 'Y':
        words.axis[naY] = value * gNcpLengthFactor;
        words.mask |= kMaskY;
        break;
      case 'Z':
        words.axis[naZ] = value * gNcpLengthFactor;
        // The test for zero keeps Z0 from becoming negative zero.
        if (ZInverted() && words.axis[naZ] != 0.0) words.axis[naZ] = -words.axis[naZ];
        words.mask |= kMaskZ;
        break;
      // A, B and C share the one fourth axis, so the last of them in a line wins. With a factor of
      // 3.6, A100 becomes 360.
      case 'A':
      case 'B':
      case 'C':
        words.axis[na4] = value * gNcpSpeedFactor;
        words.mask |= kMask4;
        break;
      case 'I':
        words.i = value * gNcpLengthFactor;
        break;
      case 'J':
        words.j = value * gNcpLengthFactor;
        break;
      default:
        break;
    }
  });
  return words;
}

void NcpUseSpeed(double speed) {
  // The comparison is exact. Code that calls AddSpeeds directly must also set lastSpeed, or a
  // needed element would be left out here.
  if (speed == gNcp.lastSpeed) return;
  AddSpeeds(speed, speed, speed);
  gNcp.lastSpeed = speed;
}

void NcpMove(std::string_view operands, bool absolute, bool rapid) {
  TNcpReader& r = gNcp;
  static constexpr double kZero[4] = {};
  // Absolute moves start from the current position so that unnamed axes stay put; relative ones
  // start from zero so that unnamed axes add nothing.
  const TNcpWords words = ReadNcpWords(operands, absolute ? r.pos_um : kZero);
  if (words.mask == 0) return;  // a move without operands
  if (rapid) {
    PenUp();
  } else {
    PenDown();
  }
  // Pen state and speed come before the axis move that they apply to.
  NcpUseSpeed(rapid ? r.rapidSpeed : r.feedSpeed);
  for (int32_t axis = 0; axis < 4; ++axis) {
    // From X 1000, a relative X-250 gives 750, an absolute X-250 gives -250.
    r.pos_um[axis] = absolute ? words.axis[axis] : r.pos_um[axis] + words.axis[axis];
  }
  AddAxisMove(r.pos_um[naX], r.pos_um[naY], r.pos_um[naZ], r.pos_um[na4], static_cast<int32_t>(words.mask));
}

// Changes only the fields whose letters occur; the others keep their values from earlier lines.
// Nothing is appended until NcpDrill runs.
void NcpDrillDefine(std::string_view operands) {
  TNcpReader& r = gNcp;
  const bool inverted = ZInverted();
  // Heights change sign under ZINV; zero stays zero.
  auto height = [inverted](int32_t v) { return inverted ? -v : v; };
  ForEachOperand(operands, " \t;", [height](char letter, std::string_view number) {
    // Kept within +-INT32_MAX, so that each value can change its sign.
    const int32_t value = std::max(ParseInteger(number), -std::numeric_limits<int32_t>::max());
    switch (letter) {
      case 'D':
        // Depth is kept as a signed offset from the start height: D5000 is stored as -5000, or as
        // 5000 under ZINV.
        r.drillDepth = height(-value);
        break;
      case 'T':
        r.drillDwell_ms = value;
        break;
      // L0 has the same effect as no L, because zero stands for "not given" further down.
      case 'L':
        r.drillRetract = height(value);
        break;
      case 'S':
        r.drillSafety = height(value);
        break;
      case 'V':
        r.drillFeed = value;
        break;
      case 'P':
        r.drillStart = height(value);
        break;
      default:
        break;
    }
  });
  // Without a retract the drill returns to the start height, never below the depth.
  if (r.drillRetract == 0) r.drillRetract = -r.drillDepth;
}

void NcpDrill(std::string_view operands) {
  TNcpReader& r = gNcp;
  // Before a DRILLDEF the depth is 0, so the cycle does nothing. Start, safety and dwell may be
  // zero.
  if (r.drillDepth == 0 || r.drillFeed == 0 || r.drillRetract == 0) return;
  const TNcpWords words = ReadNcpWords(operands, r.pos_um);
  // Heights in doubles: the sums of 32-bit words cannot overflow here.
  const double start = r.drillStart;
  // The offsets already carry the ZINV sign, so plain sums work either way. D5000 S2000 without P
  // and L gives start 0, safe 2000, bottom -5000 and a retract back to 0.
  const double safe = start + r.drillSafety;
  const double bottom = start + r.drillDepth;
  const double drillSpeed = r.drillFeed * kSpeedScale;

  PenUp();
  NcpUseSpeed(r.rapidSpeed);
  // The tool rises at the old X and Y; pos_um must not take the new hole position before this
  // move.
  AppendZMove(safe);
  r.pos_um[naX] = words.axis[naX];
  r.pos_um[naY] = words.axis[naY];
  // The cycle ends at the safe height, so a later relative move counts from there. The value of a
  // Z word in the drill line is not used.
  r.pos_um[naZ] = safe;
  r.pos_um[na4] = words.axis[na4];
  AddAxisMove(r.pos_um[naX], r.pos_um[naY], safe, r.pos_um[na4], static_cast<int32_t>(words.mask));
  PenDown();
  AppendZMove(start);
  // Appended even when the speed is unchanged; lastSpeed then follows by hand to stay in step with
  // the elements.
  AddSpeeds(drillSpeed, drillSpeed, drillSpeed);
  r.lastSpeed = drillSpeed;
  AppendZMove(bottom);
  // The dwell falls between reaching the bottom and the retract, which still runs at drill speed.
  if (r.drillDwell_ms != 0) AddDwell(r.drillDwell_ms);
  AppendZMove(bottom + r.drillRetract);
  PenUp();
  AddSpeeds(r.rapidSpeed, r.rapidSpeed, r.rapidSpeed);
  // Lets the next NcpUseSpeed compare with the rapid speed just appended.
  r.lastSpeed = r.rapidSpeed;
  AppendZMove(safe);
}
