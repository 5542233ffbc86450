// The preview's redraw: the job by its data format, the mark of an
// incomplete large file, the frames of the table and the working area, the
// position markers and the status panels.
#include <cstdio>
#include <string>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/program/program_flags.h"
#include "core/seams/main_view.h"
#include "core/seams/ui_texts.h"
#include "job/load/conversion.h"
#include "job/load/job_loader.h"
#include "job/model/data_format.h"
#include "ui/preview/preview_params.h"
#include "ui/preview/toolpath_preview.h"

namespace {

constexpr int32_t kStatusTable = 6;
constexpr int32_t kDrawingText = 48;  // "Erzeuge Bild..."
constexpr int32_t kRotationPanel = 4;
constexpr int32_t kCopiesPanel = 5;
constexpr int32_t kKnifePanel = 3;
constexpr int32_t kProgressPanel = 6;
constexpr TColor kWorkingAreaColor = 0xC8C8C8;
constexpr TColor kTableColor = 0x909090;
constexpr int32_t kWorkingAreaPenWidth = 4;
// The mark of a job that is a point, in marker radii.
constexpr double kPointMarkRadii = 2.5;

}  // namespace

// Goes through a copy of the whole pen, so width, style and mode stay as they were. penColor_ is
// kept in step here; code that calls koordinaten_.SetPen directly leaves it behind, which is why
// BeginPass reads it from the pen again.
void TToolpathPreview::SetPenColor(TColor color) {
  TPen pen = koordinaten_.Pen();
  pen.color = color;
  koordinaten_.SetPen(pen);
  penColor_ = color;
}

void TToolpathPreview::SetPenMode(TPenMode mode) {
  TPen pen = koordinaten_.Pen();
  pen.mode = mode;
  koordinaten_.SetPen(pen);
}

// Pairs with EndPass: the zero point is saved here because SetCopyZeroPoint overwrites it during
// the pass. Setting penTool_ to -1 makes the first SelectToolPen set the pen even for the tool
// that ended the previous pass.
TToolpathPreview::TDrawPass TToolpathPreview::BeginPass() {
  penTool_ = -1;
  shadeZ_ = 0;
  penColor_ = koordinaten_.Pen().color;
  passZeroX_ = zeroX_;
  passZeroY_ = zeroY_;
  TDrawPass pass;
  // Half a percent of the X range, so marks keep their size on screen when the limits change:
  // limits of -10..10 give 0.1.
  pass.markRadius = (static_cast<double>(koordinaten_.MaxX()) - koordinaten_.MinX()) * 0.005;
  pass.drillMarks = Param(param::DJ) != 0;
  return pass;
}

void TToolpathPreview::CountElement(TDrawPass& pass) const {
  if (++pass.count % kConvertPortion != 0) return;
  const std::string text = std::string(UiText(kStatusTable, kDrawingText)) + " " + std::to_string(pass.count);
  MainView().SetStatusPanelText(kProgressPanel, text.c_str());
}

void TToolpathPreview::MarkPoint(TDrawPass& pass, double x, double y) {
  // Drawn moves make the extents: the point is where one of them goes.
  if (!jobIsAPoint_ || pass.pointMarked || PenIsWhite()) return;
  // Round the zero point's marker, which lies on the point whenever the job's
  // origin is its lower left corner, and clear of its cross.
  koordinaten_.Circle(x, y, kPointMarkRadii * pass.markRadius);
  // The LineTo that follows in DrawnTo now starts at the point itself, not where the pen was
  // before.
  koordinaten_.MoveTo(x, y);
  pass.pointMarked = true;
}

// A move to the position already reached adds no second circle. The last position is stored even
// when no mark is drawn, so that the comparison holds for the next move.
void TToolpathPreview::PenUpTo(TDrawPass& pass, double x, double y) {
  koordinaten_.MoveTo(x, y);
  if (pass.drillMarks && (x != pass.lastX || y != pass.lastY) && !PenIsWhite()) {
    koordinaten_.Circle(x, y, pass.markRadius);
  }
  pass.lastX = x;
  pass.lastY = y;
}

// With a white pen the position still advances, so the next visible line starts where the
// invisible move ended.
void TToolpathPreview::DrawnTo(TDrawPass& pass, double x, double y) {
  MarkPoint(pass, x, y);
  if (PenIsWhite()) {
    koordinaten_.MoveTo(x, y);
  } else {
    koordinaten_.LineTo(x, y);
  }
  pass.lastX = x;
  pass.lastY = y;
}

// The markers come last, so they lie on top of the job.
void TToolpathPreview::EndPass() {
  zeroX_ = passZeroX_;
  zeroY_ = passZeroY_;
  MainView().SetStatusPanelText(kProgressPanel, "");
  DrawPositionMarkers();
}

// A switched-off tool gets white, which the drawing methods take as "move, but draw nothing".
void TToolpathPreview::SelectToolPen(int32_t tool) {
  if (tool == penTool_) return;
  penTool_ = tool;
  SetPenColor(ToolSwitchedOn(tool) ? ToolColor(tool) : kWhite);
}

// Adds z to the tool's colour number, starting from the plain colour each time, so shades do not
// add up. For colour 255, z = -100 gives 155, while z = -300 gives -45 and falls back to 255. The
// sum is 64 bits wide so that it cannot overflow.
void TToolpathPreview::ShadeToolPen(int32_t tool, int32_t z) {
  if (z == shadeZ_) return;
  shadeZ_ = z;
  if (PenIsWhite()) return;
  const int64_t shaded = int64_t{static_cast<int32_t>(ToolColor(tool))} + z;
  SetPenColor(shaded < 0 ? ToolColor(tool) : static_cast<TColor>(shaded));
}

// Sums in micrometres, as double, before converting: offset 0, UX 10000, column 2 and NUDIFFX
// 50000 give 110000.
void TToolpathPreview::SetCopyZeroPoint(int32_t column, int32_t row, int32_t offsetX, int32_t offsetY) {
  zeroX_ = DisplayFromMicrometres(static_cast<double>(offsetX) + Param(param::UX) +
                                  static_cast<double>(column) * Param(param::NUDIFFX));
  zeroY_ = DisplayFromMicrometres(static_cast<double>(offsetY) + Param(param::UY) +
                                  static_cast<double>(row) * Param(param::NUDIFFY));
}

void TToolpathPreview::EnableMoveButtons() {
  SetMainEnabled("movebtn", gMachineReferenced != 0);
  SetMainEnabled("posbtn", gMachineReferenced != 0);
}

// Switching on only sets the flag, and the picture appears with the next redraw; switching off
// refits the view and redraws at once.
void TToolpathPreview::ShowJobPicture(bool shown) {
  jobPictureShown_ = shown;
  if (shown) return;
  FitPreviewView();
  RedrawPreview();
}

// The job or the empty grid must come first: drawing the coordinate system fills the bitmap with
// white and would erase the cross and frames.
void TToolpathPreview::RedrawPreview() {
  EnableMoveButtons();
  const int32_t format = Param(param::SP);
  if (!jobPictureShown_) {
    koordinaten_.Redraw();  // the grid and axes without the job
  } else if (format == dfDinIso || format == dfIselNcp) {
    DrawJob3D();
  } else if (format == dfMultiCam3D) {
    DrawJobMultiCam3D();
  } else {
    DrawJob2D();
  }

  TKoordinaten& k = koordinaten_;
  if (gLargeFileLevel == 2) {
    // The rest of the file is converted only while the job runs: the picture is crossed out.
    SetPenColor(kBlack);
    k.Line(k.MinX(), k.MinY(), k.MaxX(), k.MaxY());
    k.Line(k.MinX(), k.MaxY(), k.MaxX(), k.MinY());
    k.Paint();
  }
  if (ShownViewMode() == 0 || ShownViewMode() == 1) {
    // Frames only: a filled rectangle would cover the job.
    const TBrush brush = k.Brush();
    k.SetBrush({brush.color, TBrushStyle::Clear});
    k.SetPen({kWorkingAreaColor, kWorkingAreaPenWidth, TPenStyle::Solid, k.Pen().mode});
    k.Rectangle(DisplayFromWholeMillimetres(Param(param::ABNX)), DisplayFromWholeMillimetres(Param(param::ABNY)),
                DisplayFromWholeMillimetres(Param(param::ABMX)), DisplayFromWholeMillimetres(Param(param::ABMY)));
    // Drawn after the thick working-area frame, so the thin dashes stay visible where the two
    // coincide.
    k.SetPen({kTableColor, 1, TPenStyle::Dash, k.Pen().mode});
    k.Rectangle(DisplayFromWholeMillimetres(Param(param::NX)), DisplayFromWholeMillimetres(Param(param::NY)),
                DisplayFromWholeMillimetres(Param(param::MX)), DisplayFromWholeMillimetres(Param(param::MY)));
    // SetPenColor changes nothing but the colour, so a dashed pen left here would carry over into
    // later job lines.
    k.SetPen({kTableColor, 1, TPenStyle::Solid, k.Pen().mode});
    k.SetBrush(brush);
    k.Paint();
  }

  // The job's copies, knife and rotation; without a job the loader's "0:0" stands.
  if (!ShowsJob()) return;
  char text[32];
  std::snprintf(text, sizeof text, "%d:%d", Param(param::NUANZX), Param(param::NUANZY));
  MainView().SetStatusPanelText(kCopiesPanel, text);
  // SCHNENA takes precedence when both are set; with neither, the empty text clears the panel.
  const char* knife = Param(param::SCHNENA) != 0 ? "T" : Param(param::RAENA) != 0 ? "R" : "";
  MainView().SetStatusPanelText(kKnifePanel, knife);
  std::snprintf(text, sizeof text, "%d", Param(param::NCDREHEN));
  MainView().SetStatusPanelText(kRotationPanel, text);
}

void TToolpathPreview::DrawPositionMarkers() {
  TKoordinaten& k = koordinaten_;
  const double r = (static_cast<double>(k.MaxX()) - k.MinX()) * 0.005;
  const double zeroX = DisplayFromMicrometres(Param(param::UX));
  const double zeroY = DisplayFromMicrometres(Param(param::UY));
  SetPenColor(kBlack);
  k.SetBrush({kBlack, TBrushStyle::Solid});
  // The smaller white disc drawn over this one leaves a black ring: with r = 0.1 it runs from 0.1
  // to 0.15, and the arms of the cross reach 0.2.
  k.Circle(zeroX, zeroY, 1.5 * r);
  k.SetBrush({kWhite, TBrushStyle::Solid});
  k.Circle(zeroX, zeroY, r);
  k.Line(zeroX - 2 * r, zeroY, zeroX + 2 * r, zeroY);
  k.Line(zeroX, zeroY - 2 * r, zeroX, zeroY + 2 * r);
  if (gMachineReferenced && gLargeFileLevel == 0) {
    k.SetBrush({kRed, TBrushStyle::Solid});
    k.Circle(DisplayFromMicrometres(gMachinePos[0]), DisplayFromMicrometres(gMachinePos[1]), r);
  }
  k.Paint();
  k.SetPen({kWhite, 1, TPenStyle::Solid, k.Pen().mode});
  // Set by hand because SetPen was called directly.
  penColor_ = kWhite;
  k.SetBrush({kWhite, TBrushStyle::Solid});
}
