// Extents of the converted job in file units, and the walk over the lists
// with subprogram calls and absolute/relative mode that the DIN/ISO extents
// and the 3-D element stream share.
#pragma once

#include <cstdint>

#include "job/model/job_element.h"

inline constexpr double kExtentMaxReset = -999999999.0;
inline constexpr double kExtentMinReset = 999999999.0;

struct TJobExtents {
  double maxX, maxY, minX, minY;
  double maxZ, minZ;  // filled by ComputeJobExtents only
  double penUpMinZ;   // lowest Z of a pen-up move (ComputeJobExtents only)
  // Defined zero-point offsets; the range always includes 0.
  int32_t offsetMinX, offsetMaxX, offsetMinY, offsetMaxY;
};
extern TJobExtents gJobExtents;

void ResetJobExtents();
// Widens the X/Y extents by the point. Inline: the builder widens by every
// drawn point of an HP-GL job.
inline void WidenExtentsXY(double x, double y) {
  if (x > gJobExtents.maxX) gJobExtents.maxX = x;
  if (x < gJobExtents.minX) gJobExtents.minX = x;
  if (y > gJobExtents.maxY) gJobExtents.maxY = y;
  if (y < gJobExtents.minY) gJobExtents.minY = y;
}
// True while all six X/Y/Z extents still hold their reset values.
bool JobExtentsEmpty();

// The integer walk position in file units and the call stack of subprogram
// calls: one frame per list left for a call, 21 frames at most.
inline constexpr int32_t kCallStackSize = 21;
struct TCallFrame {
  TJobElement* call;  // the call element
  int32_t list;       // the list it lies in
};
struct TJobWalk {
  int32_t x, y, z, u;
  bool absolute;
  int32_t list;  // list of the element being walked
  TCallFrame stack[kCallStackSize];
  int32_t depth;
};
extern TJobWalk gJobWalk;

// Position (0, 0, 0, 0), absolute mode, main list, empty stack.
void ResetJobWalk();
// Enters the subprogram called by the call element: pushes the call and
// returns the head of the called list. Returns nullptr, pushing nothing, when
// that list is empty, outside 1..20, already being walked (a recursive call)
// or the stack is full: such a call is passed over.
TJobElement* EnterSubprogram(TJobElement* call);
// Returns from a subprogram: the element after its call, and the list the
// call lies in. False when the stack is empty.
bool LeaveSubprogram(TJobElement*& next);
// Moves the walk position by a move element's masked axes: absolute values
// (truncated) or increments in relative mode.
void WalkMove(const TJobElement& move);

// Extents of a DIN/ISO job from the walk over all lists and calls. A second
// call over the same lists (nothing appended, no reset between) does nothing,
// and so does a call while the walk is deferred.
void ComputeJobExtents();
// While deferred, ComputeJobExtents walks nothing: the loader walks the
// extents in its own pass over the main list after the reader.
void DeferExtentsWalk(bool deferred);
// For a pass that walks the extents itself (TExtentsWalk): true when a walk
// is due, false when these lists are walked already or the walk is deferred.
// The lists are taken as walked from here on.
bool StartExtentsWalk();
