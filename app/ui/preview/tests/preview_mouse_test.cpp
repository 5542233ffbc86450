// The preview's mouse modes: cursors and buttons, the XOR rubber band of the
// zoom rectangle, dragging the view, setting the zero point and the move to
// a clicked point.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/base/controller_status.h"
#include "core/base/number_text.h"
#include "core/base/param_table.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/params/param_files.h"
#include "core/program/program_flags.h"
#include "core/seams/main_view.h"
#include "job/load/job_loader.h"
#include "job/model/data_format.h"
#include "job/model/element_builder.h"
#include "modes/position/position_move.h"
#include "ui/preview/tests/preview_fixture.h"

namespace {

// Drives the preview with mouse presses, moves and releases at pixel positions and compares the
// result with the view, the canvas calls, the parameters and the global request flags. Expected
// values come from the component's own LogX and LogY, so the tests hold for whatever scale the fit
// chose. Setup builds the job, fits and draws it, then clears the redraw flags; a test selects a
// mouse mode before it sends mouse events. The flags and parameters are globals, which the base
// fixture's setup resets before the next test.
class PreviewMouseTest : public PreviewTest {
 protected:
  // A 40 x 30 mm job on a working area of 400 x 300 mm, shown with the area.
  void SetUp() override {
    // Must come first: it resets the global state, which would undo the settings below, and it
    // creates the preview that FitAndRedraw uses.
    PreviewTest::SetUp();
    gViewMode = 1;
    SetParameter(param::ABNX, 0);
    SetParameter(param::ABNY, 0);
    // Micrometres: 400000 is 400 mm. The 400 x 300 mm area has the same 4:3 aspect as the canvas.
    SetParameter(param::ABMX, 400000);
    SetParameter(param::ABMY, 300000);
    BuildJob(dfHpgl, [] {
      SelectTool(1);
      PenDown();
      // File units at 40 per millimetre: 1600 / 40 = 40 mm and 1200 / 40 = 30 mm.
      AddLineXY(1600, 1200);
    });
    FitAndRedraw();
    // Cleared after the fit and redraw, so that a flag found set later comes from the mouse action
    // under test.
    gRedrawRequest = 0;
    gRedrawPreview = 0;
  }
  int32_t Checked(const char* button) const { return RecordingView().Checked(TViewForm::MainWindow, button); }
};

TEST_F(PreviewMouseTest, EachModeShowsItsCursorAndHoldsItsButtonDown) {
  struct TCase {
    int32_t mode;
    int32_t kept;
    TPreviewCursor cursor;
    const char* button;
  };
  // The order matters because the mode carries over: mode 3 runs right after mode 5, so it also
  // has to release "movebtn" and restore the default cursor.
  const TCase cases[] = {
      {0, 0, TPreviewCursor::Default, nullptr}, {1, 1, TPreviewCursor::Zoom, "zoombtn"},
      {2, 2, TPreviewCursor::Drag, "hochbtn"},  {4, 4, TPreviewCursor::Pin, "posbtn"},
      {5, 5, TPreviewCursor::Move, "movebtn"},  {3, 0, TPreviewCursor::Default, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mode);
    gRedrawRequest = 0;
    preview_->SetPreviewMouseMode(c.mode);
    EXPECT_EQ(preview_->MouseMode(), c.kept);
    EXPECT_EQ(controls_.cursor, c.cursor);
    for (const char* button : {"zoombtn", "hochbtn", "posbtn", "movebtn"}) {
      EXPECT_EQ(Checked(button), c.button != nullptr && std::string(c.button) == button ? 1 : 0) << button;
    }
    EXPECT_EQ(gRedrawRequest, c.mode == 3 ? 1 : 0);  // mode 3 fits the view
  }
}

TEST_F(PreviewMouseTest, TheZoomRectangleIsDrawnInXorAndBecomesTheView) {
  preview_->SetPreviewMouseMode(pmZoomRectangle);
  preview_->PreviewMouseDown(100, 100);
  EXPECT_TRUE(preview_->Dragging());
  preview_->PreviewMouseMove(150, 130);
  preview_->PreviewMouseMove(220, 160);
  std::vector<TCanvasCall> bands;
  for (const TCanvasCall& call : Drawn(TCanvasOp::Rectangle)) {
    // Keeps the rubber band apart from rectangles drawn with other pens.
    if (call.pen.mode == TPenMode::Xor) bands.push_back(call);
  }
  ASSERT_EQ(bands.size(), 3U);  // the first, the first again to erase it, the second
  EXPECT_EQ(bands[0].box, bands[1].box);
  EXPECT_NE(bands[1].box, bands[2].box);

  // Read before the release, which changes the mapping from pixels to coordinates.
  const double left = koordinaten_->LogX(100);
  const double right = koordinaten_->LogX(220);
  const double bottom = koordinaten_->LogY(160);
  const double top = koordinaten_->LogY(100);
  preview_->PreviewMouseUp(220, 160);
  EXPECT_FALSE(preview_->Dragging());
  EXPECT_EQ(koordinaten_->Pen().mode, TPenMode::Copy);
  // Wider than the preview's aspect: the width holds, the height follows.
  EXPECT_DOUBLE_EQ(preview_->View().minX, left);
  EXPECT_DOUBLE_EQ(preview_->View().width, right - left);
  EXPECT_DOUBLE_EQ(preview_->View().minY, bottom);
  // The rectangle is 120 x 60 pixels, so the height becomes 120 * 300 / 400 = 90 pixels' worth.
  // The lower edge stays put and the extra 30 are added at the top.
  EXPECT_DOUBLE_EQ(preview_->View().height, (right - left) * kHeight / kWidth);
  ASSERT_GT((right - left) / (top - bottom), static_cast<double>(kWidth) / kHeight);
  // The grid start is rounded one step below the view.
  EXPECT_LT(koordinaten_->MinX(), left);
  EXPECT_EQ(gRedrawRequest, 1);
  EXPECT_EQ(preview_->MouseMode(), pmZoomRectangle);  // the mode stays for the next rectangle
}

TEST_F(PreviewMouseTest, DraggingMovesTheViewByTheDistanceDragged) {
  preview_->SetPreviewMouseMode(pmDragView);
  const TPreviewView before = preview_->View();
  preview_->PreviewMouseUp(50, 50);  // a release without a press does nothing
  EXPECT_DOUBLE_EQ(preview_->View().minX, before.minX);
  EXPECT_EQ(gRedrawRequest, 0);

  preview_->PreviewMouseDown(200, 150);
  preview_->PreviewMouseMove(260, 120);
  const auto bands = Drawn(TCanvasOp::Line);
  ASSERT_FALSE(bands.empty());
  EXPECT_EQ(bands.back().pen.mode, TPenMode::Xor);
  // Start minus end, so 60 pixels to the right give a negative dx. Both ends are read before the
  // release moves the view.
  const double dx = koordinaten_->LogX(200) - koordinaten_->LogX(260);
  const double dy = koordinaten_->LogY(150) - koordinaten_->LogY(120);
  preview_->PreviewMouseUp(260, 120);
  EXPECT_DOUBLE_EQ(preview_->View().minX, before.minX + dx);
  EXPECT_DOUBLE_EQ(preview_->View().maxY, before.maxY + dy);
  EXPECT_DOUBLE_EQ(preview_->View().width, before.width);
  EXPECT_LT(dx, 0.0);  // dragged right: the view moved left
  EXPECT_EQ(gRedrawRequest, 1);
}

TEST_F(PreviewMouseTest, SettingTheZeroPointPutsTheClickedPointWhereTheMachineStands) {
  SetParameter(param::UX, 10000);
  SetParameter(param::UY, 5000);
  gMachinePos[0] = 30000;
  gMachinePos[1] = 20000;
  preview_->SetPreviewMouseMode(pmSetZeroPoint);
  const int32_t clickX = TruncateToInt32(koordinaten_->LogX(120) * 1000);
  const int32_t clickY = TruncateToInt32(koordinaten_->LogY(200) * 1000);
  preview_->PreviewMouseUp(120, 200);
  // The new zero point is the old one plus the machine position minus the clicked point. With a
  // click at 12000, UX would become 10000 + 30000 - 12000 = 28000.
  EXPECT_EQ(Param(param::UX), 10000 + 30000 - clickX);
  EXPECT_EQ(Param(param::UY), 5000 + 20000 - clickY);
  EXPECT_EQ(gParamTable[param::UX].changed, 1);
  EXPECT_EQ(gParamsChanged, 1);
  EXPECT_EQ(gPositionChanged, 1);
  EXPECT_EQ(gRedrawRequest, 1);
  EXPECT_EQ(preview_->MouseMode(), pmNone);
  EXPECT_EQ(Checked("posbtn"), 0);

  // Far off the table the zero point stays inside its parameter's limits.
  gMachinePos[0] = 19999999;
  SetParameter(param::UX, 19999999);
  // The mode has to be selected again, since the first release ended it.
  preview_->SetPreviewMouseMode(pmSetZeroPoint);
  preview_->PreviewMouseUp(0, 200);
  EXPECT_EQ(Param(param::UX), gParamTable[param::UX].maximum);
}

TEST_F(PreviewMouseTest, MovingToAPointAsksForTheMoveOnlyWhenReferenced) {
  preview_->SetPreviewMouseMode(pmMoveToPoint);
  preview_->PreviewMouseUp(120, 200);
  EXPECT_EQ(gProgramState, psIdle);
  EXPECT_EQ(preview_->MouseMode(), pmNone);
  // Without a reference the click still ends the mode and asks for a preview redraw, but the
  // program state stays idle.
  EXPECT_EQ(gRedrawPreview, 1);

  gMachineReferenced = 1;
  StateStackOp(soSet, psFileLoaded);
  preview_->SetPreviewMouseMode(pmMoveToPoint);
  preview_->PreviewMouseUp(120, 200);
  EXPECT_EQ(gProgramState, psPositionMove);
  // The state from before the move lies on the stack while the move is the current state.
  EXPECT_EQ(StateStackOp(soPeek), psFileLoaded);
  EXPECT_EQ(gPositionMoveRequest, prPreviewPoint);
  // Adding 0.5 before truncating rounds to the nearest micrometre: 12.3456 mm gives 12346, not
  // 12345. The zero point above is truncated without it.
  EXPECT_EQ(gPreviewTargetX, TruncateToInt32(koordinaten_->LogX(120) * 1000 + 0.5));
  EXPECT_EQ(gPreviewTargetY, TruncateToInt32(koordinaten_->LogY(200) * 1000 + 0.5));

  // In inches the clicked point is still asked for in micrometres.
  SetParameter(param::EINH, 2);
  // The fit brings the coordinates into inches; LogX then needs the factor 25.4, so 1 inch is
  // asked for as 25400.
  preview_->FitPreviewView();
  preview_->SetPreviewMouseMode(pmMoveToPoint);
  preview_->PreviewMouseUp(120, 200);
  EXPECT_EQ(gPreviewTargetX, TruncateToInt32(koordinaten_->LogX(120) * 25.4 * 1000 + 0.5));
}

}  // namespace
