// The preview's mouse modes: zoom to a rectangle, drag the view, set the
// zero point and move to a point, with the rubber band drawn in XOR.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/params/param_files.h"
#include "core/program/program_flags.h"
#include "core/seams/main_view.h"
#include "job/load/job_loader.h"
#include "job/load/param_change.h"
#include "modes/position/position_move.h"
#include "ui/preview/preview_params.h"
#include "ui/preview/toolpath_preview.h"

namespace {

struct TModeLook {
  TPreviewCursor cursor;
  const char* button;  // the button shown down, nullptr for none
};

TModeLook LookOf(int32_t mode) {
  switch (mode) {
    case pmZoomRectangle:
      return {TPreviewCursor::Zoom, "zoombtn"};
    case pmDragView:
      return {TPreviewCursor::Drag, "hochbtn"};
    case pmSetZeroPoint:
      return {TPreviewCursor::Pin, "posbtn"};
    case pmMoveToPoint:
      return {TPreviewCursor::Move, "movebtn"};
    default:
      return {TPreviewCursor::Default, nullptr};
  }
}

// A zero point within its parameter's limits.
int32_t ZeroPointValue(int32_t number, int64_t value) {
  const TParamEntry& entry = gParamTable[number];
  return static_cast<int32_t>(std::clamp<int64_t>(value, entry.minimum, entry.maximum));
}

}  // namespace

void TToolpathPreview::SetPreviewMouseMode(int32_t mode) {
  if (dragging_) SetPenMode(TPenMode::Copy);
  dragging_ = false;
  mouseMode_ = mode == pmZoomRectangle || mode == pmDragView || mode == pmSetZeroPoint || mode == pmMoveToPoint
                   ? mode
                   : pmNone;
  const TModeLook look = LookOf(mouseMode_);
  controls_.SetPreviewCursor(look.cursor);
  for (const char* button : {"zoombtn", "hochbtn", "posbtn", "movebtn"}) {
    const bool down = look.button != nullptr && std::string_view(look.button) == button;
    MainView().SetComponentChecked(TViewForm::MainWindow, button, down);
  }
  if (mode == pmFitView) {
    FitPreviewView();
    gRedrawRequest = 1;
  }
}

void TToolpathPreview::PreviewMouseDown(int32_t x, int32_t y) {
  if (mouseMode_ != pmZoomRectangle && mouseMode_ != pmDragView) return;
  dragging_ = true;
  press_ = {x, y};
  SetPenMode(TPenMode::Xor);
  hasLastEnd_ = false;
}

void TToolpathPreview::PreviewMouseMove(int32_t x, int32_t y) {
  if (!dragging_) return;
  TKoordinaten& k = koordinaten_;
  const double pressX = k.LogX(press_.x);
  const double pressY = k.LogY(press_.y);
  // In XOR the figure drawn a second time disappears.
  auto draw = [&](TPixelPoint end) {
    if (mouseMode_ == pmZoomRectangle) {
      k.Rectangle(pressX, pressY, k.LogX(end.x), k.LogY(end.y));
    } else {
      k.Line(pressX, pressY, k.LogX(end.x), k.LogY(end.y));
    }
  };
  if (hasLastEnd_) draw(lastEnd_);
  draw({x, y});
  k.Paint();
  lastEnd_ = {x, y};
  hasLastEnd_ = true;
}

void TToolpathPreview::PreviewMouseUp(int32_t x, int32_t y) {
  const bool dragged = dragging_;
  dragging_ = false;
  SetPenMode(TPenMode::Copy);
  TKoordinaten& k = koordinaten_;
  switch (mouseMode_) {
    case pmZoomRectangle: {
      if (!dragged) break;
      const double x1 = std::min(k.LogX(press_.x), k.LogX(x));
      const double x2 = std::max(k.LogX(press_.x), k.LogX(x));
      const double y1 = std::min(k.LogY(press_.y), k.LogY(y));
      const double y2 = std::max(k.LogY(press_.y), k.LogY(y));
      if (x2 > x1 && y2 > y1) SetViewKeepingAspect(x1, y1, x2, y2);
      SetPreviewGrid(true);
      gRedrawRequest = 1;
      break;
    }
    case pmDragView: {
      if (!dragged) break;
      if (press_ != TPixelPoint{x, y}) {
        const double dx = k.LogX(press_.x) - k.LogX(x);
        const double dy = k.LogY(press_.y) - k.LogY(y);
        view_.minX += dx;
        view_.maxX += dx;
        view_.minY += dy;
        view_.maxY += dy;
      }
      SetPreviewGrid(true);
      gRedrawRequest = 1;
      break;
    }
    // The two clicks that act on the machine's set-up or move it work only
    // while the program is at rest, as the main window's commands do; the
    // mode stays chosen for a click once it is.
    case pmSetZeroPoint:
      if (ProgramAtRest()) SetZeroPointFromClick(x, y);
      break;
    case pmMoveToPoint:
      if (!ProgramAtRest()) break;
      if (gMachineReferenced) {
        if (PushState(psPositionMove)) {
          gPreviewTargetX = MicrometresFromDisplay(k.LogX(x), 0.5);
          gPreviewTargetY = MicrometresFromDisplay(k.LogY(y), 0.5);
          gPositionMoveRequest = prPreviewPoint;
        }
      }
      SetPreviewMouseMode(pmNone);
      gRedrawPreview = 1;
      break;
    default:
      break;
  }
}

// The clicked point of the job comes to lie where the machine stands.
void TToolpathPreview::SetZeroPointFromClick(int32_t x, int32_t y) {
  const int64_t zeroX =
      int64_t{Param(param::UX)} + gMachinePos[0] - MicrometresFromDisplay(koordinaten_.LogX(x), 0.0);
  const int64_t zeroY =
      int64_t{Param(param::UY)} + gMachinePos[1] - MicrometresFromDisplay(koordinaten_.LogY(y), 0.0);
  SetParamLogged(param::UX, ZeroPointValue(param::UX, zeroX));
  SetParamLogged(param::UY, ZeroPointValue(param::UY, zeroY));
  gParamTable[param::UX].changed = 1;
  gParamTable[param::UY].changed = 1;
  gParamsChanged = 1;
  FitPreviewView();
  gRedrawRequest = 1;
  SetPreviewMouseMode(pmNone);
  gPositionChanged = 1;
}
