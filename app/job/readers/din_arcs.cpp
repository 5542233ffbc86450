// The DIN/ISO arcs G2 and G3: centre from I/J/K or from the radius word,
// straight segments in whole micrometres, and the arc block of planar arcs.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/base/error_messages.h"
#include "core/base/param_table.h"
#include "core/params/units.h"
#include "job/model/arc_chords.h"
#include "job/model/chord_fill.h"
#include "job/model/conversion_state.h"
#include "job/model/element_builder.h"
#include "job/readers/arc_segments.h"
#include "job/readers/din_reader_state.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kRadiusSnap = 1.01;         // a radius within 1 % of half the chord is taken as half the chord
constexpr double kRadiusTolerance = 0.000001;
constexpr double kNoAxis = -1.0;              // arc-block value of the axis outside the plane
constexpr double kMinChord_um = 0.1;
constexpr double kSweepNoTurn = 0.0001;       // an arc back to its start that is no full circle
constexpr double kInchSweepZero = 0.0002;
// An end point this close to where the arc ends (or within a chord) lies on
// its circle: rounding and the program's own decimals, not another arc.
constexpr double kEndSnap_um = 5.0;


struct TPlaneAxes {
  int32_t a, b, c;     // arc axes and the linear axis
  int32_t ca, cb;      // their centre words
  int32_t planarMask;  // axis mask of a planar arc's segments
};
constexpr TPlaneAxes kPlanes[] = {
    {daX, daY, daZ, dcI, dcJ, 3},
    {daX, daZ, daY, dcI, dcK, 5},
    {daY, daZ, daX, dcJ, dcK, 6},
};
constexpr int32_t kHelixMask = 7;

double PositiveAngle(double angle) { return angle < 0.0 ? angle + kTwoPi : angle; }

// The sweep from start to end angle; an arc back to its start angle is a
// full circle only when the programmed X/Y did not move on.
double Sweep(double start, double end, bool clockwise) {
  const TDinReader& d = gDin;
  double sweep = end - start;
  const bool noTurn = d.inch ? std::fabs(sweep) < kInchSweepZero : sweep == 0.0;
  if (noTurn) {
    const bool fullCircle =
        d.programmed[0] == d.previousProgrammed[0] && d.programmed[1] == d.previousProgrammed[1];
    sweep = fullCircle ? kTwoPi : kSweepNoTurn;
    return clockwise ? -sweep : sweep;
  }
  if (clockwise && sweep > 0.0) sweep -= kTwoPi;
  if (!clockwise && sweep < 0.0) sweep += kTwoPi;
  return sweep;
}

void ArcError() {
  ShowError(kDinArcError, 0, nullptr);
  gConvertAbort = 1;
}

void ArcBlockBegin(const TPlaneAxes& plane, double ia, double ib, double sweep) {
  double v[3] = {kNoAxis, kNoAxis, kNoAxis};
  v[plane.a] = ia;
  v[plane.b] = ib;
  AddArcBlock(v[daX], v[daY], v[daZ], sweep, true);
}

}  // namespace

void DinArcCentreFromRadius(double endA, double endB, double startA, double startB, bool clockwise,
                            double& centreA, double& centreB) {
  centreA = 0.0;
  centreB = 0.0;
  double radius = Param(param::INVDINR) != 0 ? -gDin.radius : gDin.radius;
  const double dx = endA - startA;
  const double dy = endB - startB;
  const double chord = std::hypot(dx, dy);
  // Start and end together leave the centre's direction open.
  if (chord == 0.0) {
    ArcError();
    return;
  }
  const double diameter = 2.0 * std::fabs(radius);
  if (diameter < chord && chord < kRadiusSnap * diameter) radius = std::copysign(chord / 2.0, radius);
  if (chord > 2.0 * std::fabs(radius) + kRadiusTolerance) {
    ArcError();
    return;
  }
  const double h = radius * radius - (chord / 2.0) * (chord / 2.0);
  const double distance = h > 0.0 ? std::sqrt(h) : 0.0;
  // Left of the direction start -> end: the shorter clockwise arc of a positive radius.
  const bool left = clockwise == (radius > 0.0);
  const double nx = (left ? -dy : dy) / chord;
  const double ny = (left ? dx : -dx) / chord;
  centreA = dx / 2.0 + distance * nx;
  centreB = dy / 2.0 + distance * ny;
}

void DinArc(bool clockwise) {
  PenDown();
  TDinReader& d = gDin;
  const TPlaneAxes& plane = kPlanes[d.plane];
  const double startA = std::trunc(d.pos_um[plane.a]);
  const double startB = std::trunc(d.pos_um[plane.b]);
  const double startC = std::trunc(d.pos_um[plane.c]);
  const double endA_units = DinAxisValue(plane.a);
  const double endB_units = DinAxisValue(plane.b);

  double wordA = d.centre[plane.ca];
  double wordB = d.centre[plane.cb];
  if (d.radius != 0.0 && wordA == 0.0 && wordB == 0.0) {
    const double sa = d.absolute ? DinMicronsToUnits(d.pos_um[plane.a]) : 0.0;
    const double sb = d.absolute ? DinMicronsToUnits(d.pos_um[plane.b]) : 0.0;
    DinArcCentreFromRadius(endA_units, endB_units, sa, sb, clockwise, wordA, wordB);
  } else if (Param(param::BOSCH) != 0 && d.absolute) {
    // Absolute centre coordinates.
    if ((d.centreGiven & (1u << plane.ca)) != 0) wordA -= DinMicronsToUnits(startA);
    if ((d.centreGiven & (1u << plane.cb)) != 0) wordB -= DinMicronsToUnits(startB);
  }
  if (gConvertAbort) return;

  const double ia = DinToMicrons(wordA);
  const double ib = DinToMicrons(wordB);
  if (ia == 0.0 && ib == 0.0) return;  // no centre: nothing moves
  const double radius_um = std::hypot(DinToMicronsReal(wordA), DinToMicronsReal(wordB));

  const double endA = DinToMicrons(endA_units);
  const double endB = DinToMicrons(endB_units);
  const double dc = d.absolute ? DinToMicrons(DinAxisValue(plane.c)) - startC : DinToMicrons(DinAxisValue(plane.c));

  const double phi0 = PositiveAngle(std::atan2(-ib, -ia));
  const double toEndA = d.absolute ? endA - startA - ia : endA - ia;
  const double toEndB = d.absolute ? endB - startB - ib : endB - ib;
  // An end on the centre has no direction of its own.
  const double phi1 = PositiveAngle(toEndA == 0.0 && toEndB == 0.0 ? std::numbers::pi / 2.0 : std::atan2(toEndB, toEndA));
  const double sweep = Sweep(phi0, phi1, clockwise);

  const bool planar = dc == 0.0;
  if (planar) ArcBlockBegin(plane, ia, ib, sweep);

  const double chord = std::max(kMinChord_um, std::min(gArcChord, 0.1 * std::max(std::fabs(ia), std::fabs(ib))));
  TChordArc arc{};
  arc.radius_um = radius_um;
  arc.phi0 = phi0;
  arc.n = ArcSegmentCount(sweep, radius_um, chord, 1);
  arc.step = sweep / arc.n;
  arc.startA = startA;
  arc.startB = startB;
  arc.startC = startC;
  arc.ia = ia;
  arc.ib = ib;
  arc.dc = dc;
  arc.dcStep = dc / arc.n;
  arc.planarC = d.pos_um[plane.c];
  arc.a = plane.a;
  arc.b = plane.b;
  arc.c = plane.c;
  arc.absolute = d.absolute;
  arc.planar = planar;
  arc.axisMask = static_cast<uint32_t>(planar ? plane.planarMask : kHelixMask);
  arc.transform = CurrentPointTransform();
  arc.penUp = IsPenUp();
  arc.tool = gBuilder.currentTool;
  arc.line = gSourceLine;
  // In absolute mode an arc whose end lies on its circle ends at the
  // programmed point, not at the rounded computed one: chained arcs would drift.
  const double endOffsetA = endA - startA - ia;
  const double endOffsetB = endB - startB - ib;
  CircleChordPoint(arc, arc.n, arc.endA, arc.endB);
  if (d.absolute && std::hypot(arc.endA - endOffsetA, arc.endB - endOffsetB) <= std::max(chord, kEndSnap_um)) {
    arc.endA = endOffsetA;
    arc.endB = endOffsetB;
  }

  const int32_t appended = gConvertAbort ? 0 : AppendArcChords(arc);
  // The chords the pool had no run for, one by one: the same elements.
  double previousA = 0.0;
  double previousB = 0.0;
  ChordPoint(arc, appended, previousA, previousB);
  for (int32_t k = appended + 1; k <= arc.n && !gConvertAbort; ++k) {
    double pa = 0.0;
    double pb = 0.0;
    ChordPoint(arc, k, pa, pb);
    double v[4];
    ChordAxisValues(arc, k, previousA, previousB, pa, pb, v);
    AddAxisMove(v[daX], v[daY], v[daZ], v[da4], static_cast<int32_t>(arc.axisMask));
    previousA = pa;
    previousB = pb;
  }
  // The last point appended: the programmed end, or the computed one when
  // the end does not lie on the circle (or in relative mode).
  d.pos_um[plane.a] = startA + ia + previousA;
  d.pos_um[plane.b] = startB + ib + previousB;
  d.pos_um[plane.c] += dc;
  if (planar) AddArcBlock(0.0, 0.0, 0.0, 0.0, false);
}
