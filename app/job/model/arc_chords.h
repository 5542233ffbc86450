// The straight chords of an arc in whole micrometres and the axis-move
// elements they become: one definition for the reader's own loop and for
// the elements filled on helper threads, so both give the same bits.
#pragma once

#include <algorithm>
#include <cstdint>

#include "job/model/element_builder.h"
#include "job/model/job_element.h"

// Everything a chord element depends on, read from the reader and the
// builder when the arc is appended. Points are offsets from the centre:
// point 0 is the start, point n the end.
struct TChordArc {
  double radius_um;
  double phi0;  // angle of point 0
  double step;  // angle from one point to the next
  double startA, startB, startC;  // start on the arc axes and the linear axis
  double ia, ib;                  // centre, from the start
  double endA, endB;              // point n: the programmed end when the arc ends there
  double dc;                      // travel of the linear axis (a helix)
  double dcStep;
  double planarC;  // linear-axis value of an absolute planar arc
  int32_t n;       // chords
  int32_t a, b, c;  // axis numbers (0 X, 1 Y, 2 Z) of the arc axes and the linear axis
  bool absolute;
  bool planar;
  uint32_t axisMask;  // of each chord, before the transform
  TPointTransform transform;
  bool penUp;
  int32_t tool;
  int32_t line;
};

// Point k on the circle, before any end snap.
void CircleChordPoint(const TChordArc& arc, int32_t k, double& pa, double& pb);
// Point k, 0..n.
void ChordPoint(const TChordArc& arc, int32_t k, double& pa, double& pb);
// X, Y, Z, 4th-axis values of chord k (1..n), from point 'previous' to point p.
void ChordAxisValues(const TChordArc& arc, int32_t k, double previousA, double previousB, double pa, double pb,
                     double v[4]);
// Stores chord values v into e as AddAxisMove appends them (all but next);
// v[0], v[1] come back transformed. Returns the type word.
uint32_t StoreChord(const TChordArc& arc, double v[4], TJobElement& e);
// Stores chords kFirst .. kFirst + count - 1 into first[0 .. count - 1], each
// linked to the next in memory; the last one's next only when linkLast.
void FillChordElements(const TChordArc& arc, int32_t kFirst, int32_t count, TJobElement* first, bool linkLast);

// Calls visit(chord) for chords kFirst..n of arc, in order, each a copy
// whose next is not a link.
template <typename Visit>
void ForEachArcChord(const TChordArc& arc, int32_t kFirst, Visit&& visit) {
  constexpr int32_t kChunk = 64;
  TJobElement chunk[kChunk];
  for (int32_t k = kFirst; k <= arc.n; k += kChunk) {
    const int32_t count = std::min(kChunk, arc.n - k + 1);
    FillChordElements(arc, k, count, chunk, false);
    for (int32_t i = 0; i < count; ++i) {
      chunk[i].next = nullptr;
      visit(static_cast<const TJobElement&>(chunk[i]));
    }
  }
}
