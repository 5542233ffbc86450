// The program lines teach-in writes, in its three formats: HPGL (plotter units
// of 0.025 mm), the drill list (machine units) and DIN/ISO (millimetres with
// three decimals); every coordinate relative to the teach-in zero point.
#pragma once

#include <cstdint>
#include <string>

enum class TTeachInFormat : int32_t { Hpgl = 0, Drill = 1, DinIso = 2 };

// X, Y, Z and the fourth axis in machine units.
struct TAxes {
  int32_t v[4] = {};
  bool operator==(const TAxes&) const = default;
};

// What every line needs besides the positions.
struct TTeachInContext {
  TTeachInFormat format = TTeachInFormat::DinIso;
  TAxes zero;
  bool rapid = true;  // RadioButton11 ("Heben", "Eilgang") checked
  bool has4th = false;
  int32_t fourthLetterParam = 0;  // X4PROG
};

// One DIN/ISO axis word for position - reference and a blank: "X12.050 ".
std::string AxisWord(char letter, int64_t position, int64_t reference);
// The fourth axis's letter in teach-in lines: X4PROG's, U when it names none.
char TeachInFourthAxisLetter(int32_t x4prog);
// (position - zero) / 25, truncated toward zero.
int32_t HpglCoordinate(int32_t position, int32_t zero);

// The lines of the start of recording, of a tool (1..10), of program end.
std::string StartLines(TTeachInFormat format);  // lines separated by LF
std::string ToolLine(TTeachInFormat format, int32_t tool);
std::string EndLines(TTeachInFormat format);
// "F100", "F1.05" of a feed in the field's units.
std::string FeedLine(double feed);

// The line for the position pos: the take-over button's line (every axis)
// when allAxes, else the line of a recorded move (the axes changed since last).
std::string PositionLine(const TTeachInContext& context, const TAxes& pos, const TAxes& last, bool allAxes);
// The line of an arc from p1 over p2 to p3 (= pos, X, Y, Z); last is the last
// recorded position (p1). Falls back to a straight line where no arc can be
// had. The drill format has no arc and records the end point.
std::string ArcLine(const TTeachInContext& context, const TAxes& p1, const TAxes& p2, const TAxes& pos,
                    const TAxes& last);
