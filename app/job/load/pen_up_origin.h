// The pen-up returns to (0, 0) that HP-GL family files make between
// drawings, one at a time: for the pass of their own and for the join, which
// drops them in its walk.
#pragma once

#include "job/model/job_element.h"

// Only moves: a pen-up spindle-off element also holds zeros, and must stay.
inline bool IsPenUpReturnToOrigin(const TJobElement& e) { return IsMoveElement(e) && IsPenUpAtOrigin(e); }
// Whether the drawing lies away from the origin: then the returns go.
bool DrawingAwayFromOrigin();
// p, a return to the origin after before (nullptr at the head of the main
// list): moved off (0, 0) when a drawing starts there, otherwise removed when
// the drawing lies away from the origin. True when p was removed.
bool DropPenUpToOrigin(TJobElement* before, TJobElement& p, bool drawingAwayFromOrigin);
