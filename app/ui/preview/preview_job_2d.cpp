// The drawing pass of the 2-D formats (HPGL, drill files, MultiCam,
// PostScript): the main list once per copy, straight from the element lists.
#include "core/base/number_text.h"
#include "core/base/param_table.h"
#include "core/params/units.h"
#include "job/load/job_origin.h"
#include "job/model/data_format.h"
#include "job/model/file_units.h"
#include "job/model/job_lists.h"
#include "ui/preview/toolpath_preview.h"

void TToolpathPreview::DrawJob2D() { DrawJobFlat(false); }
void TToolpathPreview::DrawJobMultiCam3D() { DrawJobFlat(true); }

void TToolpathPreview::DrawJobFlat(bool depthShading) {
  const TJobElement* const head = JobListHead(kMainList);
  if (head == nullptr) return;
  const int32_t format = Param(param::SP);
  const bool drillFile = format == dfDrill1 || format == dfDrill2;
  // P = (LTD(X) - display origin) x scale / factor + zero display point, with
  // LTD(X) = X x unit: one multiplication and one addition per coordinate.
  const double factor = JobFileUnitFactor();
  const double unit = LengthToDisplay(1.0);
  const double gainX = unit * scaleX_ / factor;
  const double gainY = unit * scaleY_ / factor;

  TDrawPass pass = BeginPass();
  for (int32_t row = 0; row < Param(param::NUANZY); ++row) {
    for (int32_t column = 0; column < Param(param::NUANZX); ++column) {
      SetCopyZeroPoint(column, row, 0, 0);
      const double offsetX = zeroX_ - gDisplayOriginX * scaleX_ / factor;
      const double offsetY = zeroY_ - gDisplayOriginY * scaleY_ / factor;
      // A copy that begins with a drawn move (teach-in writes "PD0,0" with no
      // pen-up move before it) begins at its point, not where the canvas's
      // pen was left by the last pass or copy.
      bool copyStarts = true;
      for (const TJobElement* e = head; e != nullptr; e = e->next) {
        CountElement(pass);
        if (!IsMoveElement(*e)) continue;
        const double x = e->value1 * gainX + offsetX;
        const double y = e->value2 * gainY + offsetY;
        SelectToolPen(e->tool);
        if (IsPenUpElement(*e)) {
          PenUpTo(pass, x, y);
        } else if (drillFile) {
          koordinaten_.Circle(x, y, pass.markRadius);
          pass.lastX = x;
          pass.lastY = y;
        } else {
          if (depthShading) ShadeToolPen(e->tool, TruncateToInt32(e->value3));
          if (copyStarts) koordinaten_.MoveTo(x, y);
          DrawnTo(pass, x, y);
        }
        copyStarts = false;
      }
    }
  }
  EndPass();
}
