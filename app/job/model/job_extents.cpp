// Job extents and the list walk with subprogram calls.
#include "job/model/job_extents.h"

#include "core/base/number_text.h"
#include "job/model/extents_walk.h"
#include "job/model/job_lists.h"

TJobExtents gJobExtents;
TJobWalk gJobWalk;

namespace {

// The lists the extents were last walked over, by the main list's ends and
// the number of elements appended: a second walk over the same lists would
// widen nothing.
struct TWalkedLists {
  bool valid = false;
  const TJobElement* mainHead = nullptr;
  const TJobElement* mainTail = nullptr;
  int32_t elementCount = 0;
};
TWalkedLists gWalkedLists;
bool gExtentsWalkDeferred = false;

TWalkedLists CurrentLists() {
  return TWalkedLists{true, JobListHead(kMainList), JobListTail(kMainList), gElementCount};
}

bool SameLists(const TWalkedLists& a, const TWalkedLists& b) {
  return a.valid && b.valid && a.mainHead == b.mainHead && a.mainTail == b.mainTail &&
         a.elementCount == b.elementCount;
}

}  // namespace

void ResetJobExtents() {
  gJobExtents.maxX = gJobExtents.maxY = gJobExtents.maxZ = kExtentMaxReset;
  gJobExtents.minX = gJobExtents.minY = gJobExtents.minZ = kExtentMinReset;
  gJobExtents.penUpMinZ = kExtentMinReset;
  gJobExtents.offsetMinX = gJobExtents.offsetMaxX = 0;
  gJobExtents.offsetMinY = gJobExtents.offsetMaxY = 0;
  gWalkedLists = TWalkedLists{};
  gExtentsWalkDeferred = false;
}

bool JobExtentsEmpty() {
  return gJobExtents.maxX == kExtentMaxReset && gJobExtents.maxY == kExtentMaxReset &&
         gJobExtents.maxZ == kExtentMaxReset && gJobExtents.minX == kExtentMinReset &&
         gJobExtents.minY == kExtentMinReset && gJobExtents.minZ == kExtentMinReset;
}

void ResetJobWalk() {
  gJobWalk.x = gJobWalk.y = gJobWalk.z = gJobWalk.u = 0;
  gJobWalk.absolute = true;
  gJobWalk.list = kMainList;
  gJobWalk.depth = 0;
}

TJobElement* EnterSubprogram(TJobElement* call) {
  const int32_t target = TruncateToInt32(call->value1);
  TJobElement* head = SubprogramHead(target);
  if (head == nullptr || gJobWalk.depth >= kCallStackSize) return nullptr;
  // Lists 1..20 can each be on the stack once; a second entry would recurse.
  if (gJobWalk.list == target) return nullptr;
  for (int32_t i = 0; i < gJobWalk.depth; ++i) {
    if (gJobWalk.stack[i].list == target) return nullptr;
  }
  gJobWalk.stack[gJobWalk.depth++] = TCallFrame{call, gJobWalk.list};
  gJobWalk.list = target;
  return head;
}

bool LeaveSubprogram(TJobElement*& next) {
  if (gJobWalk.depth == 0) return false;
  const TCallFrame& frame = gJobWalk.stack[--gJobWalk.depth];
  gJobWalk.list = frame.list;
  next = frame.call->next;
  return true;
}

void WalkMove(const TJobElement& move) {
  const bool absolute = gJobWalk.absolute;
  gJobWalk.x = WalkAxis(move.flags, kAxisX, gJobWalk.x, move.value1, absolute);
  gJobWalk.y = WalkAxis(move.flags, kAxisY, gJobWalk.y, move.value2, absolute);
  gJobWalk.z = WalkAxis(move.flags, kAxisZ, gJobWalk.z, move.value3, absolute);
  gJobWalk.u = WalkAxis(move.flags, kAxis4, gJobWalk.u, move.value4, absolute);
}

bool StartExtentsWalk() {
  if (gExtentsWalkDeferred || SameLists(gWalkedLists, CurrentLists())) return false;
  gWalkedLists = CurrentLists();
  return true;
}

void DeferExtentsWalk(bool deferred) { gExtentsWalkDeferred = deferred; }

TExtentsWalk TExtentsWalk::WalkCall(TExtentsWalk walk, TJobElement& call) {
  TJobElement* e = EnterSubprogram(&call);
  if (e == nullptr) return walk;
  for (;;) {
    if (e == nullptr) {
      LeaveSubprogram(e);
      if (gJobWalk.depth == 0) return walk;  // back in the main list, whose walk goes on
      continue;
    }
    if (ElementType(*e) == etCallSubprogram) {
      if (TJobElement* head = EnterSubprogram(e)) {
        e = head;
        continue;
      }
    } else {
      walk.Step(*e);
    }
    e = e->next;
  }
}

void ComputeJobExtents() {
  // The DIN/ISO reader walks at the end of its file, and the loader after any
  // stop: the second walk over millions of moves is spared.
  if (!StartExtentsWalk()) return;
  TExtentsWalk walk;
  for (TJobElement* e = JobListHead(kMainList); e != nullptr; e = e->next) {
    if (IsPackedArc(*e)) {
      walk.VisitPacked(*e);
    } else {
      walk.Visit(*e);
    }
  }
  walk.Finish();
}
