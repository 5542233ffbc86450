// Dispensing-off marks: the dosing output goes off DSAUS millimetres before
// the end of each drawn path, so the last of the material is not squeezed out.
#include <cmath>
#include <cstdlib>

#include "core/base/controller_status.h"
#include "core/base/number_text.h"
#include "core/base/param_table.h"
#include "job/load/post_passes.h"
#include "job/model/file_units.h"
#include "job/model/job_lists.h"

namespace {

void RemoveAllMarks() {
  TJobElement* e = JobListHead(kMainList);
  while (e != nullptr) {
    TJobElement* const next = e->next;
    if (ElementType(*e) == etDispenseOff) RemoveElement(e);
    e = next;
  }
}

// The previous move; speeds, dwells and the like inside a path are no geometry.
TJobElement* PreviousMove(TJobElement* e) {
  TJobElement* j = e->prev;
  while (j != nullptr && !IsMoveElement(*j)) j = j->prev;
  return j;
}

int64_t SegmentLength(const TJobElement& j, const TJobElement& k, bool absolute) {
  const int64_t dx = absolute ? TruncateToInt32(std::fabs(k.value1 - j.value1)) : TruncateToInt32(std::fabs(k.value1));
  const int64_t dy = absolute ? TruncateToInt32(std::fabs(k.value2 - j.value2)) : TruncateToInt32(std::fabs(k.value2));
  if (dx != 0 && dy != 0) return static_cast<int64_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
  return dx != 0 ? dx : dy;
}

TJobElement MarkFrom(const TJobElement& k) {
  TJobElement mark = k;
  mark.flags = (k.flags & ~kElementTypeMask) | etDispenseOff;
  mark.value1 = mark.value2 = mark.value3 = mark.value4 = 0.0;
  return mark;
}

// Splits segment j -> k where the excess of the summed length over the
// distance ends (r = segment length / excess): k ends there, a mark follows,
// and a copy of k draws the rest. False when memory ran out.
bool SplitSegment(const TJobElement& j, TJobElement* k, double r, bool absolute) {
  TJobElement rest = *k;
  double* const kv[] = {&k->value1, &k->value2, &k->value3, &k->value4};
  double* const restv[] = {&rest.value1, &rest.value2, &rest.value3, &rest.value4};
  const double jv[] = {j.value1, j.value2, j.value3, j.value4};
  for (int i = 0; i < 4; ++i) {
    if (absolute) {
      *kv[i] = jv[i] + (*kv[i] - jv[i]) / r;
    } else {
      *kv[i] = *kv[i] / r;
      *restv[i] -= *kv[i];
    }
  }
  TJobElement* mark = InsertElementAfter(k, MarkFrom(*k));
  return mark != nullptr && InsertElementAfter(mark, rest) != nullptr;
}

// Walks back from the last drawn move of a path; false when memory ran out.
bool MarkPath(TJobElement* last, int64_t distance, bool absolute) {
  int64_t sum = 0;
  TJobElement* k = last;
  for (;;) {
    TJobElement* j = PreviousMove(k);
    if (j == nullptr) return true;
    const int64_t length = SegmentLength(*j, *k, absolute);
    sum += length;
    if (sum == distance) {
      return InsertElementAfter(k->prev, MarkFrom(*k)) != nullptr;
    }
    if (sum > distance) {
      return SplitSegment(*j, k, static_cast<double>(length) / static_cast<double>(sum - distance), absolute);
    }
    if (IsPenUpElement(*j)) return true;  // the path's start point: shorter than the distance
    k = j;
  }
}

}  // namespace

void InsertDispenseOffMarks() {
  if (JobListHead(kMainList) == nullptr || !gJobFeaturesEnabled) return;
  RemoveAllMarks();
  const int32_t distance_mm = gParamTable[param::DSAUS].value;
  if (distance_mm == 0) return;
  const int64_t distance = TruncateToInt32(distance_mm * JobFileUnitFactor());
  bool absolute = true;
  TJobElement* e = JobListHead(kMainList);
  while (e != nullptr) {
    TJobElement* const next = e->next;
    if (ElementType(*e) == etCoordMode) absolute = TruncateToInt32(e->value1) != 0;
    if (IsMoveElement(*e) && !IsPenUpElement(*e) && next != nullptr && IsPenUpElement(*next)) {
      if (!MarkPath(e, distance, absolute)) return;
    }
    e = next;
  }
}
