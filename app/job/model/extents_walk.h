// The DIN/ISO extents walk one main-list element at a time, so that a pass
// over the main list can widen the extents on its way instead of walking the
// millions of moves a second time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/base/number_text.h"
#include "job/model/chord_runs.h"
#include "job/model/job_element.h"
#include "job/model/job_extents.h"
#include "job/model/packed_arcs.h"

// The walk position of one axis after a move: the absolute value (truncated)
// or the increment added in relative mode; unmoved without the axis bit.
inline int32_t WalkAxis(uint32_t flags, uint32_t bit, int32_t walk, double value, bool absolute) {
  if ((flags & bit) == 0) return walk;
  return absolute ? TruncateToInt32(value) : TruncateToInt32(walk + value);
}

// Everything but the subprogram calls is inline and nothing takes the
// walk's address, so that the compiler keeps its state in registers over
// the millions of moves.
class TExtentsWalk {
 public:
  // Starts at position 0 in absolute mode (the walk state is reset).
  TExtentsWalk() { ResetJobWalk(); }
  // Takes the next element of the main list, never a packed arc (see
  // VisitPacked); a subprogram call walks the called list, and the lists it
  // calls, whole.
  [[gnu::always_inline]] void Visit(TJobElement& e) {
    if ((e.flags & kElementTypeMask) == etCallSubprogram) {
      *this = WalkCall(*this, e);
    } else {
      Step(e);
    }
  }
  // Takes packed arc e chord by chord.
  void VisitPacked(const TJobElement& e) {
    ForEachPackedChord(e, 1, [this](const TJobElement& chord) { Step(chord); });
  }
  // Takes the elements of run after its first (which Visit has taken): all
  // alike, so that in absolute mode the run's sums stand for them. The axes
  // a chord does not move stand where the first left them, in the bounds already.
  void VisitRunRest(const TChordRun& run) {
    if (!absolute_) {
      for (int32_t i = 1; i < run.count; ++i) Step(run.first[i]);
      return;
    }
    const uint32_t flags = run.first->flags;
    const TJobElement& last = *run.Last();
    const bool drawn = (flags & kPenUpFlag) == 0;
    if ((flags & kAxisX) != 0) {
      x_ = TruncateToInt32(last.value1);
      if (drawn) boundsX_.Widen(run.low[0], run.high[0]);
    }
    if ((flags & kAxisY) != 0) {
      y_ = TruncateToInt32(last.value2);
      if (drawn) boundsY_.Widen(run.low[1], run.high[1]);
    }
    if ((flags & kAxisZ) != 0) {
      z_ = TruncateToInt32(last.value3);
      TBounds& bounds = drawn ? boundsZ_ : boundsPenUpZ_;
      bounds.Widen(run.low[2], run.high[2]);
    }
    if ((flags & kAxis4) != 0) u_ = TruncateToInt32(last.value4);
  }
  // Takes packed arc run.first passed over whole, instead of Visit and
  // VisitRunRest: its first chord changes the walk only where the run's sums
  // do not stand for it (the axes it does not move, what it draws), so that
  // no chord is computed.
  void VisitPackedRun(const TChordRun& run) {
    if (!absolute_) {
      VisitPacked(*run.first);
      return;
    }
    const uint32_t flags = run.first->flags;
    if ((flags & kPenUpFlag) == 0) {
      drawn_ = true;
      if ((flags & kAxisX) == 0) boundsX_.Widen(x_);
      if ((flags & kAxisY) == 0) boundsY_.Widen(y_);
      if ((flags & kAxisZ) == 0) boundsZ_.Widen(z_);
    } else {
      penUp_ = true;
      if ((flags & kAxisZ) == 0) boundsPenUpZ_.Widen(z_);
    }
    VisitRunRest(run);
  }
  // Widens gJobExtents by the positions walked and resets the walk state.
  void Finish() {
    if (drawn_) {
      MergeBounds(boundsX_, gJobExtents.minX, gJobExtents.maxX);
      MergeBounds(boundsY_, gJobExtents.minY, gJobExtents.maxY);
      MergeBounds(boundsZ_, gJobExtents.minZ, gJobExtents.maxZ);
    }
    if (penUp_ && boundsPenUpZ_.low < gJobExtents.penUpMinZ) gJobExtents.penUpMinZ = boundsPenUpZ_.low;
    ResetJobWalk();
  }

 private:
  // Whole-unit bounds of positions: comparing integers is cheaper than
  // converting each position, and the converted maximum is the maximum of
  // the converted values.
  struct TBounds {
    int32_t low = std::numeric_limits<int32_t>::max();
    int32_t high = std::numeric_limits<int32_t>::min();
    void Widen(int32_t v) {
      low = std::min(low, v);
      high = std::max(high, v);
    }
    void Widen(int32_t from, int32_t to) {
      low = std::min(low, from);
      high = std::max(high, to);
    }
  };
  static void MergeBounds(const TBounds& b, double& low, double& high) {
    const double l = b.low;
    const double h = b.high;
    if (h > high) high = h;
    if (l < low) low = l;
  }

  // A move or a coordinate mode; other elements change nothing. Always
  // inlined: it runs for every move, inside the loop of the pass.
  [[gnu::always_inline]] void Step(const TJobElement& e) {
    const uint32_t flags = e.flags;
    const uint32_t type = flags & kElementTypeMask;
    if (type == etMoveXY || type == etAxisMove) {
      x_ = WalkAxis(flags, kAxisX, x_, e.value1, absolute_);
      y_ = WalkAxis(flags, kAxisY, y_, e.value2, absolute_);
      z_ = WalkAxis(flags, kAxisZ, z_, e.value3, absolute_);
      u_ = WalkAxis(flags, kAxis4, u_, e.value4, absolute_);
      if ((flags & kPenUpFlag) == 0) {
        drawn_ = true;
        boundsX_.Widen(x_);
        boundsY_.Widen(y_);
        boundsZ_.Widen(z_);
      } else {
        penUp_ = true;
        boundsPenUpZ_.Widen(z_);
      }
    } else if (type == etCoordMode) {
      absolute_ = e.value1 == 1.0;
    }
  }
  // The walk goes in and comes out by value: its address is never taken.
  static TExtentsWalk WalkCall(TExtentsWalk walk, TJobElement& call);

  int32_t x_ = 0, y_ = 0, z_ = 0, u_ = 0;
  bool absolute_ = true;
  bool drawn_ = false;
  bool penUp_ = false;
  TBounds boundsX_, boundsY_, boundsZ_, boundsPenUpZ_;
};
