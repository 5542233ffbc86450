// Job extents and the list walk with subprogram calls.
#include "job/model/job_extents.h"

#include <algorithm>
#include <limits>

#include "core/base/number_text.h"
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

TWalkedLists CurrentLists() {
  return TWalkedLists{true, JobListHead(kMainList), JobListTail(kMainList), gElementCount};
}

bool SameLists(const TWalkedLists& a, const TWalkedLists& b) {
  return a.valid && b.valid && a.mainHead == b.mainHead && a.mainTail == b.mainTail &&
         a.elementCount == b.elementCount;
}

int32_t WalkAxis(uint32_t flags, uint32_t bit, int32_t walk, double value, bool absolute) {
  if ((flags & bit) == 0) return walk;
  return absolute ? TruncateToInt32(value) : TruncateToInt32(walk + value);
}

}  // namespace

void ResetJobExtents() {
  gJobExtents.maxX = gJobExtents.maxY = gJobExtents.maxZ = kExtentMaxReset;
  gJobExtents.minX = gJobExtents.minY = gJobExtents.minZ = kExtentMinReset;
  gJobExtents.penUpMinZ = kExtentMinReset;
  gJobExtents.offsetMinX = gJobExtents.offsetMaxX = 0;
  gJobExtents.offsetMinY = gJobExtents.offsetMaxY = 0;
  gWalkedLists = TWalkedLists{};
}

void WidenExtentsXY(double x, double y) {
  if (x > gJobExtents.maxX) gJobExtents.maxX = x;
  if (x < gJobExtents.minX) gJobExtents.minX = x;
  if (y > gJobExtents.maxY) gJobExtents.maxY = y;
  if (y < gJobExtents.minY) gJobExtents.minY = y;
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

namespace {

// Whole-unit bounds of walk positions, merged into the double extents once:
// comparing the integers is cheaper than converting each position, and the
// maximum of the converted values is the converted maximum.
struct TIntBounds {
  int32_t low = std::numeric_limits<int32_t>::max();
  int32_t high = std::numeric_limits<int32_t>::min();
  void Widen(int32_t v) {
    low = std::min(low, v);
    high = std::max(high, v);
  }
};

void MergeBounds(const TIntBounds& b, double& low, double& high) {
  const double l = b.low;
  const double h = b.high;
  if (h > high) high = h;
  if (l < low) low = l;
}

}  // namespace

void ComputeJobExtents() {
  // The DIN/ISO reader walks at the end of its file, and the loader after any
  // stop: the second walk over millions of moves is spared.
  if (SameLists(gWalkedLists, CurrentLists())) return;
  gWalkedLists = CurrentLists();
  ResetJobWalk();
  int32_t x = 0, y = 0, z = 0, u = 0;
  bool absolute = true;
  bool drawn = false;
  bool penUp = false;
  TIntBounds bx, by, bz, bPenUpZ;
  TJobElement* e = JobListHead(kMainList);
  for (;;) {
    if (e == nullptr) {
      if (!LeaveSubprogram(e)) break;
      continue;
    }
    const uint32_t flags = e->flags;
    const uint32_t type = flags & kElementTypeMask;
    if (type == etMoveXY || type == etAxisMove) {
      x = WalkAxis(flags, kAxisX, x, e->value1, absolute);
      y = WalkAxis(flags, kAxisY, y, e->value2, absolute);
      z = WalkAxis(flags, kAxisZ, z, e->value3, absolute);
      u = WalkAxis(flags, kAxis4, u, e->value4, absolute);
      if ((flags & kPenUpFlag) == 0) {
        drawn = true;
        bx.Widen(x);
        by.Widen(y);
        bz.Widen(z);
      } else {
        penUp = true;
        bPenUpZ.Widen(z);
      }
    } else if (type == etCoordMode) {
      absolute = e->value1 == 1.0;
    } else if (type == etCallSubprogram) {
      if (TJobElement* head = EnterSubprogram(e)) {
        e = head;
        continue;
      }
    }
    e = e->next;
  }
  TJobExtents& ext = gJobExtents;
  if (drawn) {
    MergeBounds(bx, ext.minX, ext.maxX);
    MergeBounds(by, ext.minY, ext.maxY);
    MergeBounds(bz, ext.minZ, ext.maxZ);
  }
  if (penUp && bPenUpZ.low < ext.penUpMinZ) ext.penUpMinZ = bPenUpZ.low;
  ResetJobWalk();
}
