// Joining of points that lie closer together than the short-vector threshold.
#include <cmath>

#include "core/base/error_messages.h"
#include "core/base/number_text.h"
#include "core/base/param_table.h"
#include "job/load/pen_up_origin.h"
#include "job/load/post_passes.h"
#include "job/model/chord_runs.h"
#include "job/model/conversion_state.h"
#include "job/model/extents_walk.h"
#include "job/model/file_units.h"
#include "job/model/job_extents.h"
#include "job/model/job_lists.h"
#include "job/model/packed_arcs.h"

namespace {

// Threshold in file units.
int32_t ShortVectorThreshold() {
  const int32_t units = TruncateToInt32(JobFileUnitFactor());
  const int32_t minimum = gParamTable[param::CVMIN].value;
  const int32_t resolution = gParamTable[param::KR].value;
  const int32_t threshold = resolution > minimum ? units * minimum / 1000 : units * resolution / 1000 - 1;
  return threshold == 0 ? 1 : threshold;
}

// |value| truncated to whole file units is below the threshold. NaN
// truncates to 0 and counts as short; a distance beyond the 32-bit range
// never does, in either direction.
bool Below(double value, int32_t threshold) {
  const double t = threshold;
  if (value > -t && value < t) return true;
  return std::isnan(value);
}

bool Joinable(const TJobElement& p, const TJobElement& q) {
  return IsMoveElement(q) && !IsPenUpElement(q) && p.tool == q.tool;
}

// A pass that joins and visits nothing else.
struct TNoVisit {
  void Visit(TJobElement&) {}
  void VisitRunRest(const TChordRun&) {}
  void VisitPackedRun(const TChordRun&) {}
};

// Runs ahead of the walk whose last chord is fetched early.
constexpr std::size_t kRunsAhead = 8;

// In absolute mode nothing inside a run of alike chords is joined when no
// two neighbours are short: pen-up moves are never joined, the others only
// when every value moves less than the threshold.
bool PassesWhole(const TChordRun& run, bool absolute, int32_t threshold) {
  const bool alike = run.minStep >= 0.0f;
  return absolute && alike && (IsPenUpElement(*run.first) || run.minStep >= static_cast<double>(threshold));
}

// Whether q, the move after p, is joined into p.
bool ShortStep(const TJobElement& p, const TJobElement& q, bool absolute, int32_t t) {
  if (absolute) {
    return Below(p.value1 - q.value1, t) && Below(p.value2 - q.value2, t) && Below(p.value3 - q.value3, t) &&
           Below(p.value4 - q.value4, t);
  }
  return Below(p.value1, t) && Below(p.value2, t) && Below(p.value3, t) && Below(p.value4, t) &&
         Below(q.value1, t) && Below(q.value2, t) && Below(q.value3, t) && Below(q.value4, t);
}

// The chords of a packed arc the join goes through one by one; without the
// memory for them the conversion fails.
bool Unpacked(TJobElement& e) {
  if (UnpackArc(e) != nullptr) return true;
  ShowError(kOutOfMemoryError, 0, nullptr);
  gConvertAbort = 1;
  return false;
}

// The visitor takes a packed arc where the join comes to it, whole or
// unpacked; any other element at once.
template <typename Visitor>
void VisitUnlessPacked(Visitor& visitor, TJobElement* e) {
  if (e != nullptr && !IsPackedArc(*e)) visitor.Visit(*e);
}

// The join over the main list; the visitor sees every element once, in list
// order, before the join changes or removes it. The kept chord runs are
// passed over whole where nothing in them can change; a packed arc that is
// not is unpacked.
// With dropPenUpsToOrigin, the returns to the origin go as DropPenUpsToOrigin
// drops them after the join: the join never touches a pen-up move nor joins
// across one, and a dropped return is never looked at again.
template <typename Visitor>
void JoinMainList(Visitor& visitor, bool dropPenUpsToOrigin = false) {
  TOriginReturns returns;
  const int32_t t = ShortVectorThreshold();
  const std::size_t runs = ChordRunCount();
  std::size_t nextRun = 0;
  bool absolute = true;
  int32_t removed = 0;
  // The last run passed over whole: moves joined into its last chord
  // change nothing inside it, so a packed arc stays packed.
  const TJobElement* passedWhole = nullptr;
  TJobElement* before = nullptr;  // of p, for the drop
  TJobElement* p = JobListHead(kMainList);
  VisitUnlessPacked(visitor, p);
  while (p != nullptr) {
    if (ElementType(*p) == etCoordMode) absolute = TruncateToInt32(p->value1) != 0;
    if (nextRun < runs && p == ChordRunAt(nextRun).first) {
      const TChordRun& run = ChordRunAt(nextRun++);
      // The walk jumps from run to run, too far apart for the hardware to
      // guess: the end of a later one is asked for now.
      if (nextRun + kRunsAhead < runs) {
        const char* const later = reinterpret_cast<const char*>(ChordRunAt(nextRun + kRunsAhead).Last());
        for (int line = 0; line < 5; ++line) __builtin_prefetch(later + 64 * line);
      }
      if (PassesWhole(run, absolute, t)) {
        if (IsPackedArc(*p)) {
          visitor.VisitPackedRun(run);
        } else {
          visitor.VisitRunRest(run);
        }
        p = run.Last();
        passedWhole = p;
      }
    }
    // Unpacked, its chords are visited as elements.
    if (p != passedWhole && IsPackedArc(*p)) {
      if (!Unpacked(*p)) break;
      visitor.Visit(*p);
    }
    TJobElement* q = p->next;
    VisitUnlessPacked(visitor, q);
    if (!IsMoveElement(*p) || IsPenUpElement(*p)) {
      const bool dropped = dropPenUpsToOrigin && IsPenUpReturnToOrigin(*p) &&
                           returns.Drop(before, *p);
      if (!dropped) before = p;
      p = q;
      continue;
    }
    if (q == nullptr || !Joinable(*p, *q)) {
      before = p;
      p = q;
      continue;
    }
    // A packed arc next joins by its first chord.
    TJobElement firstChord;
    const TJobElement* joined = q;
    if (IsPackedArc(*q)) {
      PackedChord(*q, 1, firstChord);
      joined = &firstChord;
    }
    if (!ShortStep(*p, *joined, absolute, t)) {
      before = p;
      p = q;
      continue;
    }
    if (IsPackedArc(*q)) {
      if (!Unpacked(*q)) break;
      visitor.Visit(*q);
    }
    if (!absolute) {
      p->value1 += q->value1;
      p->value2 += q->value2;
      p->value3 += q->value3;
      p->value4 += q->value4;
    }
    // A run whose first chord goes is walked chord by chord.
    if (nextRun < runs && q == ChordRunAt(nextRun).first) ++nextRun;
    RemoveElementAfter(p);
    ++removed;
  }
  gElementCount -= removed;
}

bool JoinEnabled() { return JobListHead(kMainList) != nullptr && gParamTable[param::CVMIN].value != 0; }

}  // namespace

void JoinShortVectors() {
  TNoVisit nothing;
  if (JoinEnabled()) JoinMainList(nothing);
}

void JoinShortVectorsDroppingPenUpsToOrigin() {
  // Runs passed over whole would hide their returns from the drop.
  if (!JoinEnabled() || ChordRunCount() != 0) {
    JoinShortVectors();
    if (!gConvertAbort) DropPenUpsToOrigin();
    return;
  }
  TNoVisit nothing;
  JoinMainList(nothing, true);
}

void JoinShortVectorsWalkingExtents() {
  if (!JoinEnabled() || !StartExtentsWalk()) {
    ComputeJobExtents();
    JoinShortVectors();
    return;
  }
  TExtentsWalk walk;
  JoinMainList(walk);
  walk.Finish();
}
