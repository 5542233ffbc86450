// The chords of an arc and their axis-move elements.
#include "job/model/arc_chords.h"

#include <cmath>

#include "core/params/units.h"

// Turns the chords of an arc into linked axis-move elements, working each point out from its index
// k and not from the point before, so a range may start at any chord. For each chord the filling
// loop gets the end point, turns it into axis values, stores them transformed and carries the
// point over as the next chord's start.
void CircleChordPoint(const TChordArc& arc, int32_t k, double& pa, double& pb) {
  // One angle for both: cos and sin of it come from one call.
  const double angle = arc.phi0 + k * arc.step;
  const double radius = arc.radius_um;
  pa = RoundHalfAway(radius * std::cos(angle));
  pb = RoundHalfAway(radius * std::sin(angle));
}

void ChordPoint(const TChordArc& arc, int32_t k, double& pa, double& pb) {
  // Both ends bypass the circle formula, so its rounding cannot shift them.
  if (k == 0) {
    pa = -arc.ia;
    pb = -arc.ib;
  } else if (k == arc.n) {
    pa = arc.endA;
    pb = arc.endB;
  } else {
    CircleChordPoint(arc, k, pa, pb);
  }
}

void ChordAxisValues(const TChordArc& arc, int32_t k, double previousA, double previousB, double pa, double pb,
                     double v[4]) {
  v[0] = v[1] = v[2] = v[3] = 0.0;
  if (arc.absolute) {
    v[arc.a] = arc.startA + arc.ia + pa;
    v[arc.b] = arc.startB + arc.ib + pb;
    // The last chord takes the full travel, not n rounded steps.
    v[arc.c] = arc.planar ? arc.planarC : k == arc.n ? arc.startC + arc.dc : arc.startC + k * arc.dcStep;
  } else {
    // Differences of rounded points do not accumulate error: points -10, -7, 0 give moves 3 and 7,
    // together exactly 10.
    v[arc.a] = pa - previousA;
    v[arc.b] = pb - previousB;
    v[arc.c] = arc.planar ? 0.0 : arc.dcStep;
  }
}

uint32_t StoreChord(const TChordArc& arc, double v[4], TJobElement& e) {
  uint32_t mask = arc.axisMask & 0xFu;
  TransformAxisMove(arc.transform, v[0], v[1], mask);
  const uint32_t typeWord = etAxisMove | (mask << kAxisMaskShift);
  // The mark and pen bits go only into the element; the returned word lacks them.
  e.flags = static_cast<uint16_t>(typeWord | kElementMark | (arc.penUp ? kPenUpFlag : 0u));
  e.tool = static_cast<int16_t>(arc.tool);
  e.line = arc.line;
  e.value1 = v[0];
  e.value2 = v[1];
  e.value3 = v[2];
  e.value4 = v[3];
  return typeWord;
}

void FillChordElements(const TChordArc& arc, int32_t kFirst, int32_t count, TJobElement* first, bool linkLast) {
  double previousA = 0.0;
  double previousB = 0.0;
  // Relative chords are differences of points: the point before the first is needed.
  if (!arc.absolute) ChordPoint(arc, kFirst - 1, previousA, previousB);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t k = kFirst + i;
    double pa = 0.0;
    double pb = 0.0;
    ChordPoint(arc, k, pa, pb);
    double v[4];
    ChordAxisValues(arc, k, previousA, previousB, pa, pb, v);
    TJobElement& e = first[i];
    StoreChord(arc, v, e);
    // Without linkLast the final next stays untouched, being the caller's to set.
    if (i + 1 < count || linkLast) e.next = &first[i + 1];
    previousA = pa;
    previousB = pb;
  }
}
