// The drawing pass of DIN/ISO and NCP jobs: the main list once per copy,
// through subprogram calls, absolute and relative moves and zero-point
// offsets, as the 3-D element stream walks it.
#include <array>

#include "core/base/number_text.h"
#include "core/base/param_table.h"
#include "core/params/units.h"
#include "job/load/job_origin.h"
#include "job/model/job_extents.h"
#include "job/model/job_lists.h"
#include "job/model/packed_arcs.h"
#include "ui/preview/toolpath_preview.h"

namespace {

constexpr int32_t kOffsetSlots = 6;
constexpr double kUnsetOffset = -1.0;

struct TOffsetSlot {
  int32_t x = 0, y = 0, z = 0, u = 0;
};

// Each value of a type-14 element that is not -1 replaces the slot's.
void StoreOffset(TOffsetSlot& slot, const TJobElement& e) {
  if (e.value1 != kUnsetOffset) slot.x = TruncateToInt32(e.value1);
  if (e.value2 != kUnsetOffset) slot.y = TruncateToInt32(e.value2);
  if (e.value3 != kUnsetOffset) slot.z = TruncateToInt32(e.value3);
  if (e.value4 != kUnsetOffset) slot.u = TruncateToInt32(e.value4);
}

}  // namespace

void TToolpathPreview::DrawMove3D(TDrawPass& pass, const TJobElement& move, double unit) {
  WalkMove(move);
  const double x = (gJobWalk.x * unit - gDisplayOriginX) * scaleX_ * 0.001 + zeroX_;
  const double y = (gJobWalk.y * unit - gDisplayOriginY) * scaleY_ * 0.001 + zeroY_;
  SelectToolPen(move.tool);
  if (IsPenUpElement(move)) {
    PenUpTo(pass, x, y);
  } else {
    ShadeToolPen(move.tool, gJobWalk.z);
    DrawnTo(pass, x, y);
  }
}

void TToolpathPreview::DrawJob3D() {
  std::array<TOffsetSlot, kOffsetSlots + 1> slots{};
  TJobElement* const head = JobListHead(kMainList);
  if (head == nullptr) return;
  const double unit = LengthToDisplay(1.0);
  // The walk state is shared with the 3-D stream of a running job: the
  // drawing walks on its own and leaves the stream's as it was.
  const TJobWalk streamWalk = gJobWalk;

  TDrawPass pass = BeginPass();
  for (int32_t row = 0; row < Param(param::NUANZY); ++row) {
    for (int32_t column = 0; column < Param(param::NUANZX); ++column) {
      SetCopyZeroPoint(column, row, 0, 0);
      ResetJobWalk();
      TJobElement* e = head;
      for (;;) {
        if (e == nullptr) {
          if (!LeaveSubprogram(e)) break;
          continue;
        }
        CountElement(pass);
        switch (ElementType(*e)) {
          case etCoordMode:
            gJobWalk.absolute = e->value1 == 1.0;
            break;
          case etCallSubprogram:
            if (TJobElement* called = EnterSubprogram(e)) {
              e = called;
              continue;
            }
            break;
          case etZeroOffsetDefine:
            if (e->tool >= 1 && e->tool <= kOffsetSlots) StoreOffset(slots[e->tool], *e);
            break;
          case etZeroOffsetSelect: {
            const TOffsetSlot& slot = e->tool >= 1 && e->tool <= kOffsetSlots ? slots[e->tool] : slots[0];
            SetCopyZeroPoint(column, row, slot.x, slot.y);
            break;
          }
          case etMoveXY:
          case etAxisMove: {
            // A packed arc chord by chord, each counted as the element it stands for.
            bool counted = true;
            VisitUnpacked(*e, [&](const TJobElement& move) {
              if (!counted) CountElement(pass);
              counted = false;
              DrawMove3D(pass, move, unit);
            });
            break;
          }
          default:
            break;
        }
        e = e->next;
      }
    }
  }
  gJobWalk = streamWalk;
  EndPass();
}
