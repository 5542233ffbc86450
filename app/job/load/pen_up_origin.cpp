// Removal of the pen-up returns to (0, 0) of HP-GL family files.
#include "job/load/pen_up_origin.h"

#include "job/load/post_passes.h"
#include "job/model/job_extents.h"
#include "job/model/job_lists.h"

TOriginReturns::TOriginReturns() : drawingAwayFromOrigin_(gJobExtents.minX > 0.0 && gJobExtents.minY > 0.0) {}

bool TOriginReturns::Drop(TJobElement* before, TJobElement& p) {
  TJobElement* const next = p.next;
  // Right after the last return, p stands in its run (the elements between
  // it and the run's end are all pen-ups at the origin).
  if (&p != following_) {
    runEnd_ = next;
    while (runEnd_ != nullptr && IsPenUpAtOrigin(*runEnd_)) runEnd_ = runEnd_->next;
  }
  following_ = next;
  // A drawing that starts at the origin keeps its approach, moved off (0, 0).
  if (runEnd_ != nullptr && !IsPenUpElement(*runEnd_)) p.value1 += 0.0001;
  if (p.value1 != 0.0 || p.value2 != 0.0 || !drawingAwayFromOrigin_) return false;
  RemoveElementAfter(before);
  return true;
}

void DropPenUpsToOrigin() {
  TOriginReturns returns;
  TJobElement* before = nullptr;
  TJobElement* p = JobListHead(kMainList);
  while (p != nullptr) {
    TJobElement* const next = p->next;
    if (!IsPenUpReturnToOrigin(*p) || !returns.Drop(before, *p)) before = p;
    p = next;
  }
}
