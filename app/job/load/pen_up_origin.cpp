// Removal of the pen-up returns to (0, 0) of HP-GL family files.
#include "job/load/post_passes.h"
#include "job/model/job_extents.h"
#include "job/model/job_lists.h"

void DropPenUpsToOrigin() {
  const bool drawingAwayFromOrigin = gJobExtents.minX > 0.0 && gJobExtents.minY > 0.0;
  TJobElement* before = nullptr;
  TJobElement* p = JobListHead(kMainList);
  while (p != nullptr) {
    TJobElement* const next = p->next;
    // Only moves: a pen-up spindle-off element also holds zeros, and must stay.
    if (!IsMoveElement(*p) || !IsPenUpAtOrigin(*p)) {
      before = p;
      p = next;
      continue;
    }
    TJobElement* other = next;
    while (other != nullptr && IsPenUpAtOrigin(*other)) other = other->next;
    // A drawing that starts at the origin keeps its approach, moved off (0, 0).
    if (other != nullptr && !IsPenUpElement(*other)) p->value1 += 0.0001;
    if (p->value1 == 0.0 && p->value2 == 0.0 && drawingAwayFromOrigin) {
      RemoveElementAfter(before);
    } else {
      before = p;
    }
    p = next;
  }
}
