// The preview's view: fitting it to the job, the grid step and the
// component's limits, and the view commands of the main window.
#include <algorithm>
#include <cmath>

#include "core/base/number_text.h"
#include "core/base/param_table.h"
#include "core/params/units.h"
#include "core/program/program_flags.h"
#include "job/load/job_loader.h"
#include "job/load/job_origin.h"
#include "job/model/data_format.h"
#include "job/model/file_units.h"
#include "job/model/job_element.h"
#include "job/model/job_extents.h"
#include "job/model/job_lists.h"
#include "ui/preview/preview_params.h"
#include "ui/preview/toolpath_preview.h"

namespace {

struct TGridBound {
  double above;
  double step;
};
// Step 5 starts above 25, not 20.
constexpr TGridBound kGridSteps[] = {
    {2000000, 500000}, {1000000, 200000}, {500000, 100000}, {200000, 50000}, {100000, 20000}, {50000, 10000},
    {20000, 5000},     {10000, 2000},     {5000, 1000},     {2000, 500},     {1000, 200},     {500, 100},
    {200, 50},         {100, 20},         {50, 10},         {25, 5},         {10, 2},         {5, 1},
    {2, 0.5},          {1, 0.2},          {0.5, 0.1},       {0.2, 0.05},     {0.1, 0.02},
};
constexpr double kSmallestGridStep = 0.01;
// Narrower than the smallest grid step, a job has no width (or height) to
// fit the view to; the table view's size stands in, or this without a table.
constexpr double kNoExtent = kSmallestGridStep;
constexpr double kViewWithoutTable = 100.0;

// Whole multiples of unit toward zero.
double TruncateToMultiple(double value, int64_t unit) {
  return static_cast<double>(static_cast<int64_t>(TruncateToInt32(value)) / unit * unit);
}

struct TRectangle {
  double left, bottom, right, top;
};

void Widen(TRectangle& r, int32_t minX_um, int32_t minY_um, int32_t maxX_um, int32_t maxY_um) {
  r.left = std::min(r.left, DisplayFromWholeMillimetres(minX_um));
  r.bottom = std::min(r.bottom, DisplayFromWholeMillimetres(minY_um));
  r.right = std::max(r.right, DisplayFromWholeMillimetres(maxX_um));
  r.top = std::max(r.top, DisplayFromWholeMillimetres(maxY_um));
}

// r without width and height: the size of the table view (the table with
// the point), centred on the point.
void TableSizeAround(TRectangle& r) {
  TRectangle table = r;
  Widen(table, Param(param::NX), Param(param::NY), Param(param::MX), Param(param::MY));
  const double width = table.right - table.left >= kNoExtent ? table.right - table.left : kViewWithoutTable;
  const double height = table.top - table.bottom >= kNoExtent ? table.top - table.bottom : kViewWithoutTable;
  const double centreX = (r.left + r.right) / 2.0;
  const double centreY = (r.bottom + r.top) / 2.0;
  r = {centreX - width / 2.0, centreY - height / 2.0, centreX + width / 2.0, centreY + height / 2.0};
}

// r grown about its centre to the component's aspect, so that what it holds
// lies in the middle of the view: a line along Y as wide as the aspect makes
// it, a line along X as high.
void GrowToAspectAboutCentre(TRectangle& r, double aspect) {
  const double width = r.right - r.left;
  const double height = r.top - r.bottom;
  if (width > aspect * height) {
    const double centre = (r.bottom + r.top) / 2.0;
    r.bottom = centre - width / aspect / 2.0;
    r.top = centre + width / aspect / 2.0;
  } else {
    const double centre = (r.left + r.right) / 2.0;
    r.left = centre - aspect * height / 2.0;
    r.right = centre + aspect * height / 2.0;
  }
}

// The one point all drawn moves of a job drawn flat touch, within kNoExtent
// on the display (gain: display units a file unit): their ends, and their
// starts where a move went before (the line drawn from it). The builder
// widens a flat job's extents by its start at the zero point when the pen
// goes down before any move (teach-in's "PD0,0"), so a single point's extents
// span the zero point's offset; what is drawn does not. False without a
// drawn move.
bool DrawnMovesMeetAtOnePoint(double gainX, double gainY, double& x, double& y) {
  bool found = false;
  bool moved = false;
  double lastX = 0.0;
  double lastY = 0.0;
  const auto touches = [&](double px, double py) {
    if (!found) {
      x = px;
      y = py;
      found = true;
    }
    return std::fabs((px - x) * gainX) < kNoExtent && std::fabs((py - y) * gainY) < kNoExtent;
  };
  for (const TJobElement* e = JobListHead(kMainList); e != nullptr; e = e->next) {
    if (!IsMoveElement(*e)) continue;
    if (!IsPenUpElement(*e)) {
      if (moved && !touches(lastX, lastY)) return false;
      if (!touches(e->value1, e->value2)) return false;
    }
    moved = true;
    lastX = e->value1;
    lastY = e->value2;
  }
  return found;
}

}  // namespace

double PreviewGridStep(double viewWidth) {
  for (const TGridBound& bound : kGridSteps) {
    if (viewWidth > bound.above) return bound.step;
  }
  return kSmallestGridStep;
}

double RoundGridStart(double value, double step) {
  const double v = value - step;
  if (step > 300) return TruncateToMultiple(v, 50);
  if (step > 100) return TruncateToMultiple(v, 20);
  if (step > 30) return TruncateToMultiple(v, 10);
  if (step > 10) return TruncateToMultiple(v, 5);
  if (step > 1) return TruncateToMultiple(v, 1);
  return v;
}

// The view is fitted to the whole component and the limits are rounded to
// the grid, so the drawing area's aspect never quite matches the limits':
// one scale for X and Y keeps the job's proportions in every view mode.
TToolpathPreview::TToolpathPreview(TKoordinaten& koordinaten, TPreviewControls& controls)
    : koordinaten_(koordinaten), controls_(controls) {
  koordinaten_.SetKeepAspect(true);
}

void TToolpathPreview::SetViewKeepingAspect(double left, double bottom, double right, double top) {
  if ((right - left) / (top - bottom) > aspect_) {
    view_.width = right - left;
    view_.height = view_.width / aspect_;
  } else {
    view_.height = top - bottom;
    view_.width = aspect_ * view_.height;
  }
  view_.minX = left;
  view_.minY = bottom;
  view_.maxX = left + view_.width;
  view_.maxY = bottom + view_.height;
}

void TToolpathPreview::FitPreviewView() {
  const bool offsets = ZeroOffsetsDefined();
  const TJobExtents& e = gJobExtents;
  zeroX_ = DisplayFromMicrometres(Param(param::UX) + (offsets ? e.offsetMinX : 0.0));
  zeroY_ = DisplayFromMicrometres(Param(param::UY) + (offsets ? e.offsetMinY : 0.0));
  scaleX_ = Param(param::SX) * 0.001;
  scaleY_ = Param(param::SY) * 0.001;
  scaleZ_ = Param(param::SZ) * 0.001;
  // A component without height or width (a minimised window) keeps the
  // aspect finite and above 0.
  aspect_ = static_cast<double>(std::max(1, koordinaten_.Width())) / std::max(1, koordinaten_.Height());

  const double factor = JobFileUnitFactor();
  // Without a job shown there is nothing to fit but the table (view modes 0
  // and 1) and the zero point: the extents of a refused file are not shown.
  const bool empty = !ShowsJob();
  double minX = empty ? 0.0 : e.minX;
  double minY = empty ? 0.0 : e.minY;
  double maxX = empty ? 0.0 : e.maxX;
  double maxY = empty ? 0.0 : e.maxY;
  const int32_t format = Param(param::SP);
  const bool drawnFlat = format != dfDinIso && format != dfIselNcp;
  double pointX = 0.0;
  double pointY = 0.0;
  if (!empty && drawnFlat &&
      DrawnMovesMeetAtOnePoint(LengthToDisplay(scaleX_ / factor), LengthToDisplay(scaleY_ / factor), pointX, pointY)) {
    // What is drawn is a point: the view fits it, not the builder's start.
    minX = maxX = pointX;
    minY = maxY = pointY;
  }
  const int64_t copiesWidth_um = int64_t{Param(param::NUANZX) - 1} * Param(param::NUDIFFX);
  const int64_t copiesHeight_um = int64_t{Param(param::NUANZY) - 1} * Param(param::NUDIFFY);
  TRectangle r{LengthToDisplay(minX * scaleX_ / factor), LengthToDisplay(minY * scaleY_ / factor),
               LengthToDisplay(maxX * scaleX_ / factor) + DisplayFromWholeMillimetres(copiesWidth_um),
               LengthToDisplay(maxY * scaleY_ / factor) + DisplayFromWholeMillimetres(copiesHeight_um)};
  if (offsets) {
    r.right += DisplayFromWholeMillimetres(int64_t{Param(param::UX)} + e.offsetMaxX);
    r.top += DisplayFromWholeMillimetres(int64_t{Param(param::UY)} + e.offsetMaxY);
    r.left += DisplayFromWholeMillimetres(int64_t{Param(param::UX)} + e.offsetMinX);
    r.bottom += DisplayFromWholeMillimetres(int64_t{Param(param::UY)} + e.offsetMinY);
  }
  jobIsAPoint_ = !empty && !(r.right - r.left >= kNoExtent) && !(r.top - r.bottom >= kNoExtent);
  const int32_t viewMode = ShownViewMode();
  if (viewMode == 0) {
    Widen(r, Param(param::NX), Param(param::NY), Param(param::MX), Param(param::MY));
  } else if (viewMode == 1) {
    Widen(r, Param(param::ABNX), Param(param::ABNY), Param(param::ABMX), Param(param::ABMY));
  }
  // A job (or a table) without width or height must not blow a point up to
  // the whole view: a point is shown at the table view's scale, a line
  // along an axis in the middle across it.
  const bool noWidth = !(r.right - r.left >= kNoExtent);
  const bool noHeight = !(r.top - r.bottom >= kNoExtent);
  if (noWidth && noHeight) TableSizeAround(r);
  if (noWidth || noHeight) GrowToAspectAboutCentre(r, aspect_);
  SetViewKeepingAspect(r.left, r.bottom, r.right, r.top);
  SetPreviewGrid(false);
}

bool TToolpathPreview::ShowsJob() const { return jobPictureShown_ && !JobExtentsEmpty(); }

int32_t TToolpathPreview::ShownViewMode() const { return gViewMode == 2 && !ShowsJob() ? 0 : gViewMode; }

void TToolpathPreview::SetLimitsX(double minX, double maxX) {
  // The setters refuse a minimum at or above the maximum: move the limit first that makes room.
  if (minX >= koordinaten_.MaxX()) {
    koordinaten_.SetMaxX(static_cast<float>(maxX));
    koordinaten_.SetMinX(static_cast<float>(minX));
  } else {
    koordinaten_.SetMinX(static_cast<float>(minX));
    koordinaten_.SetMaxX(static_cast<float>(maxX));
  }
}

void TToolpathPreview::SetLimitsY(double minY, double maxY) {
  if (minY >= koordinaten_.MaxY()) {
    koordinaten_.SetMaxY(static_cast<float>(maxY));
    koordinaten_.SetMinY(static_cast<float>(minY));
  } else {
    koordinaten_.SetMinY(static_cast<float>(minY));
    koordinaten_.SetMaxY(static_cast<float>(maxY));
  }
}

void TToolpathPreview::SetPreviewGrid(bool roundStart) {
  // Hidden, the component draws itself once when shown again instead of once per property.
  koordinaten_.SetVisible(false);
  const double step = PreviewGridStep(view_.width);
  koordinaten_.SetScalX(static_cast<float>(step));
  koordinaten_.SetScalY(static_cast<float>(step));

  double minX = view_.minX;
  double minY = view_.minY;
  double maxX = view_.maxX;
  double maxY = view_.maxY;
  if (roundStart) {
    minX = RoundGridStart(view_.minX, koordinaten_.ScalX());
    minY = RoundGridStart(view_.minY, koordinaten_.ScalY());
  } else if (ShownViewMode() == 2) {
    // The view is in job coordinates; the drawing lies where the job lies on the machine.
    if (ZeroOffsetsDefined()) {
      minX = zeroX_;
      minY = zeroY_;
    } else {
      const double factor = JobFileUnitFactor();
      const double shiftX = gDisplayOriginX * scaleX_ / factor - view_.minX;
      const double shiftY = gDisplayOriginY * scaleY_ / factor - view_.minY;
      minX = zeroX_ - shiftX;
      minY = zeroY_ - shiftY;
      maxX = view_.maxX + 1 + zeroX_ - view_.minX - shiftX;
      maxY = view_.maxY + 1 + zeroY_ - view_.minY - shiftY;
    }
    minX = RoundGridStart(minX, step);
    minY = RoundGridStart(minY, step);
  }
  SetLimitsX(minX, maxX);
  SetLimitsY(minY, maxY);
  // A grid line passes through the origin.
  koordinaten_.SetMinX(static_cast<float>(koordinaten_.MinX() - std::fmod(koordinaten_.MinX(), koordinaten_.ScalX())));
  koordinaten_.SetMinY(static_cast<float>(koordinaten_.MinY() - std::fmod(koordinaten_.MinY(), koordinaten_.ScalY())));
  koordinaten_.SetVisible(true);
}

void TToolpathPreview::ChangePreviewView(int32_t command) {
  switch (command) {
    case 0: {
      const double centreX = view_.minX + view_.width / 2.0;
      const double centreY = view_.minY + view_.height / 2.0;
      view_.width /= 2.0;
      view_.height /= 2.0;
      view_.minX = centreX - view_.width / 2.0;
      view_.maxX = centreX + view_.width / 2.0;
      view_.minY = centreY - view_.height / 2.0;
      view_.maxY = centreY + view_.height / 2.0;
      SetPreviewGrid(false);
      break;
    }
    case 1:
      FitPreviewView();
      SetPreviewMouseMode(pmNone);
      break;
    case 2:
    case 3: {
      const double shift = (command == 2 ? 0.5 : -0.5) * view_.height;
      view_.minY += shift;
      view_.maxY += shift;
      SetPreviewGrid(false);
      break;
    }
    case 4:
    case 5: {
      const double shift = (command == 4 ? 0.5 : -0.5) * view_.width;
      view_.minX += shift;
      view_.maxX += shift;
      SetPreviewGrid(false);
      break;
    }
    case 6:
      SetPreviewGrid(false);
      break;
    case 7:
      FitPreviewView();
      break;
    default:
      return;
  }
  gRedrawRequest = 1;
}
