// The pen-up returns to (0, 0) that HP-GL family files make between
// drawings, one at a time: for the pass of their own and for the join, which
// drops them in its walk.
#pragma once

#include "job/model/job_element.h"

// Only moves: a pen-up spindle-off element also holds zeros, and must stay.
inline bool IsPenUpReturnToOrigin(const TJobElement& e) { return IsMoveElement(e) && IsPenUpAtOrigin(e); }

// The returns of one walk over the main list, in list order.
class TOriginReturns {
 public:
  // The returns go when the drawing lies away from the origin.
  TOriginReturns();
  // p, a return after before (nullptr at the head of the main list): moved
  // off (0, 0) when a drawing starts after the run of pen-ups at the origin
  // it stands in, otherwise removed when the drawing lies away from the
  // origin. True when p was removed.
  bool Drop(TJobElement* before, TJobElement& p);

 private:
  bool drawingAwayFromOrigin_;
  // Every return of a run looks past the run to the same element: the run
  // is walked once, not once for each of its returns.
  const TJobElement* runEnd_ = nullptr;
  const TJobElement* following_ = nullptr;  // the element after the last return
};
