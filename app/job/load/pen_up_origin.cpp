// Removal of the pen-up returns to (0, 0) of HP-GL family files.
#include "job/load/pen_up_origin.h"

#include "job/load/post_passes.h"
#include "job/model/job_extents.h"
#include "job/model/job_lists.h"

bool DrawingAwayFromOrigin() { return gJobExtents.minX > 0.0 && gJobExtents.minY > 0.0; }

bool DropPenUpToOrigin(TJobElement* before, TJobElement& p, bool drawingAwayFromOrigin) {
  const TJobElement* other = p.next;
  while (other != nullptr && IsPenUpAtOrigin(*other)) other = other->next;
  // A drawing that starts at the origin keeps its approach, moved off (0, 0).
  if (other != nullptr && !IsPenUpElement(*other)) p.value1 += 0.0001;
  if (p.value1 != 0.0 || p.value2 != 0.0 || !drawingAwayFromOrigin) return false;
  RemoveElementAfter(before);
  return true;
}

void DropPenUpsToOrigin() {
  const bool drawingAwayFromOrigin = DrawingAwayFromOrigin();
  TJobElement* before = nullptr;
  TJobElement* p = JobListHead(kMainList);
  while (p != nullptr) {
    TJobElement* const next = p->next;
    if (!IsPenUpReturnToOrigin(*p) || !DropPenUpToOrigin(before, *p, drawingAwayFromOrigin)) before = p;
    p = next;
  }
}
