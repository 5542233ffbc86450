// The preview's view: grid steps, the rounded grid start, fitting the view
// to the job in the three view modes, and the view commands.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "core/base/param_table.h"
#include "core/link/controller_caps.h"
#include "core/program/program_flags.h"
#include "job/load/job_loader.h"
#include "job/model/data_format.h"
#include "job/model/element_builder.h"
#include "job/model/job_extents.h"
#include "ui/preview/tests/preview_fixture.h"

namespace {


// A pen-down rectangle from (0, 0) to (w, h) millimetres with tool 1.
void Rectangle(double w, double h) {
  SelectTool(1);
  AddLineXY(0, 0);
  PenDown();
  AddLineXY(w * kUnitsPerMm, 0);
  AddLineXY(w * kUnitsPerMm, h * kUnitsPerMm);
  AddLineXY(0, h * kUnitsPerMm);
  AddLineXY(0, 0);
  PenUp();
}

TEST(PreviewGridStepTest, TheFirstBoundTheWidthExceedsGivesTheStep) {
  struct TCase {
    double width, step;
  };
  const TCase cases[] = {{150, 20},         {26, 5},         {25, 2},      {100, 10},  {100.5, 20}, {2000001, 500000},
                         {2000000, 200000}, {0.11, 0.02},    {0.1, 0.01},  {0.0, 0.01}, {-5, 0.01}};
  for (const TCase& c : cases) EXPECT_DOUBLE_EQ(PreviewGridStep(c.width), c.step) << c.width;
}

TEST(RoundGridStartTest, OneStepBelowTruncatedToTheStepsUnit) {
  struct TCase {
    double value, step, start;
  };
  const TCase cases[] = {
      {1000, 500, 500}, {1234, 200, 1020}, {123, 50, 70}, {57, 20, 35},
      {7.5, 2, 5},      {0.75, 0.5, 0.25}, {-123, 20, -140},  // toward zero, as integer division does
  };
  for (const TCase& c : cases) EXPECT_DOUBLE_EQ(RoundGridStart(c.value, c.step), c.start) << c.value;
}

class PreviewViewTest : public PreviewTest {
 protected:
  double Aspect() const { return static_cast<double>(kWidth) / kHeight; }
};

// A job without width or height in the job's view: a point (a single one,
// one written twice, two a micrometre apart) is shown in the middle at the
// table view's scale, a line along an axis fills the view along it and lies
// in its middle across it; never a scale that is not finite or blows the
// job up past a pixel per micrometre.
TEST_F(PreviewViewTest, AJobWithoutWidthOrHeightGetsAViewAtASaneScale) {
  for (const int32_t number : {param::NX, param::NY}) SetParameter(number, 0);
  SetParameter(param::MX, 300000);
  SetParameter(param::MY, 200000);
  const auto point = [](double x, double y, int times) {
    return [=] {
      SelectTool(1);
      AddLineXY(x * kUnitsPerMm, y * kUnitsPerMm);
      PenDown();
      for (int i = 0; i < times; ++i) AddLineXY(x * kUnitsPerMm, y * kUnitsPerMm);
      PenUp();
    };
  };
  const auto line = [](double x0, double y0, double x1, double y1) {
    return [=] {
      SelectTool(1);
      AddLineXY(x0 * kUnitsPerMm, y0 * kUnitsPerMm);
      PenDown();
      AddLineXY(x1 * kUnitsPerMm, y1 * kUnitsPerMm);
      PenUp();
    };
  };
  struct Case {
    const char* name;
    std::function<void()> elements;
    bool isPoint;
    double centreX, centreY;
    double length;  // of a line, along the view
  } const cases[] = {
      {"a single point at the origin", point(0, 0, 1), true, 0, 0, 0},
      {"one point written twice", point(150, 100, 2), true, 150, 100, 0},
      {"two points 0.025 mm apart", line(10, 10, 10.025, 10), false, 10.0125, 10, 0.025},
      {"a line along Y", line(10, 0, 10, 40), false, 10, 20, 40},
      {"a line along X", line(0, 5, 60, 5), false, 30, 5, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuildJob(dfHpgl, c.elements);
    koordinaten_->SetBounds(0, 0, kWidth, kHeight);
    gViewMode = 0;
    preview_->FitPreviewView();
    const TPreviewView table = preview_->View();
    gViewMode = 2;
    preview_->FitPreviewView();
    const TPreviewView& view = preview_->View();
    ASSERT_TRUE(std::isfinite(view.width) && std::isfinite(view.height));
    ASSERT_GT(view.width, 0.0);
    ASSERT_GT(view.height, 0.0);
    ASSERT_TRUE(std::isfinite(koordinaten_->SfX()) && std::isfinite(koordinaten_->SfY()));
    EXPECT_LE(koordinaten_->SfX(), 1000.0) << "pixels a millimetre";
    EXPECT_EQ(preview_->JobIsAPoint(), c.isPoint);
    EXPECT_NEAR(view.minX + view.width / 2, c.centreX, 1e-9);
    EXPECT_NEAR(view.minY + view.height / 2, c.centreY, 1e-9);
    if (c.isPoint) {
      EXPECT_NEAR(view.width, table.width, 1e-9) << "the table view's scale";
      EXPECT_NEAR(view.height, table.height, 1e-9);
    } else if (c.centreX == 10 && c.length == 40) {
      EXPECT_NEAR(view.height, c.length, 1e-9);
    } else {
      EXPECT_NEAR(view.width, c.length, 1e-9);
    }
  }
}

// A flat job's extents hold the builder's start (the zero point in file
// units) when the pen goes down before any move, as teach-in's "PD0,0" does:
// what is drawn decides whether the job is a point, and the view is centred
// on that point. A drawn move's start counts where a move went before it
// (with a tangential knife no pen-down point is written there).
TEST_F(PreviewViewTest, WhatIsDrawnDecidesAPointNotTheBuildersStart) {
  for (const int32_t number : {param::NX, param::NY}) SetParameter(number, 0);
  SetParameter(param::MX, 300000);
  SetParameter(param::MY, 200000);
  struct Case {
    const char* name;
    std::function<void()> elements;
    bool isPoint;
  } const cases[] = {
      {"pen down at the start, drawn to the origin", [] { AddLineXY(0, 0); }, true},
      {"drawn to the origin twice",
       [] {
         AddLineXY(0, 0);
         AddLineXY(0, 0);
       },
       true},
      {"drawn to the origin, then a pen-up move along X",
       [] {
         AddLineXY(0, 0);
         PenUp();
         AddLineXY(20 * kUnitsPerMm, 0);
       },
       true},
      {"drawn to the origin, then along X",
       [] {
         AddLineXY(0, 0);
         AddLineXY(20 * kUnitsPerMm, 0);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuildJob(dfHpgl, [&c] {
      ResetElementBuilder(150 * kUnitsPerMm, 100 * kUnitsPerMm, 0);  // as the conversion starts
      SelectTool(1);
      PenDown();
      c.elements();
      PenUp();
    });
    ASSERT_GT(gJobExtents.maxX, 100 * kUnitsPerMm) << "the builder's start in the extents";
    gViewMode = 2;
    preview_->FitPreviewView();
    EXPECT_EQ(preview_->JobIsAPoint(), c.isPoint);
    if (c.isPoint) {
      EXPECT_NEAR(preview_->View().minX + preview_->View().width / 2, 0.0, 1e-9);
      EXPECT_NEAR(preview_->View().minY + preview_->View().height / 2, 0.0, 1e-9);
    }
  }
  // With the knife no pen-down point is written: the line from the pen-up
  // move's point to the origin is drawn, and the job is no point.
  gTangentialKnife = 1;
  SetParameter(param::SCHNENA, 1);
  BuildJob(dfHpgl, [] {
    SelectTool(1);
    AddLineXY(10 * kUnitsPerMm, 10 * kUnitsPerMm);
    PenDown();
    AddLineXY(0, 0);
    PenUp();
  });
  gViewMode = 2;
  preview_->FitPreviewView();
  EXPECT_FALSE(preview_->JobIsAPoint());
  // A DIN/ISO program's moves may be relative: its extents come from its walk
  // and decide alone (two equal relative moves are a line, not a point).
  constexpr int32_t kXY = 3;
  BuildJob(dfDinIso, [] {
    SelectTool(1);
    PenDown();
    AddCoordinateMode(0);
    AddAxisMove(10000, 0, 0, 0, kXY);
    AddAxisMove(10000, 0, 0, 0, kXY);
    PenUp();
  });
  preview_->FitPreviewView();
  EXPECT_FALSE(preview_->JobIsAPoint());
}

// A point on a machine without a table (its limits all 0), or in a
// component without width (a minimised window): a finite view still (a
// component without width made every view's height infinite before).
TEST_F(PreviewViewTest, APointWithoutATableOrWidthStillGetsAFiniteView) {
  for (const int32_t number : {param::NX, param::NY, param::MX, param::MY}) SetParameter(number, 0);
  BuildJob(dfHpgl, [] {
    SelectTool(1);
    AddLineXY(0, 0);
    PenDown();
    AddLineXY(0, 0);
  });
  for (const int32_t width : {kWidth, 0}) {
    SCOPED_TRACE(width);
    koordinaten_->SetBounds(0, 0, width, kHeight);
    for (const int32_t mode : {0, 2}) {
      gViewMode = mode;
      preview_->FitPreviewView();
      ASSERT_TRUE(preview_->JobIsAPoint());
      EXPECT_TRUE(std::isfinite(preview_->View().width) && std::isfinite(preview_->View().height));
      EXPECT_GE(preview_->View().width, 1.0);
      EXPECT_GE(preview_->View().height, 1.0);
    }
  }
}

TEST_F(PreviewViewTest, CopiesWidenTheFittedViewByTheirDistances) {
  gViewMode = 2;
  BuildJob(dfHpgl, [] { Rectangle(40, 10); });
  preview_->FitPreviewView();
  EXPECT_DOUBLE_EQ(preview_->View().width, 40.0);
  SetParameter(param::NUANZX, 3);
  SetParameter(param::NUDIFFX, 50000);
  preview_->FitPreviewView();
  EXPECT_DOUBLE_EQ(preview_->View().width, 140.0);
  EXPECT_DOUBLE_EQ(preview_->View().height, 140.0 / Aspect());
  // The most copies at the largest distance stay in range.
  SetParameter(param::NUANZX, 999);
  SetParameter(param::NUDIFFX, 19999999);
  preview_->FitPreviewView();
  EXPECT_DOUBLE_EQ(preview_->View().width, 40.0 + 19959999.0);  // whole millimetres
}

TEST_F(PreviewViewTest, ViewModesShowTheTableTheWorkingAreaOrTheJobAtItsPlace) {
  SetParameter(param::NX, 0);
  SetParameter(param::NY, 0);
  SetParameter(param::MX, 600000);
  SetParameter(param::MY, 300000);
  SetParameter(param::ABNX, -100000);
  SetParameter(param::ABNY, -50000);
  SetParameter(param::ABMX, 900000);
  SetParameter(param::ABMY, 400000);
  SetParameter(param::UX, 200000);
  SetParameter(param::UY, 100000);
  BuildJob(dfHpgl, [] { Rectangle(40, 30); });

  gViewMode = 0;  // the job with the machine table
  preview_->FitPreviewView();
  EXPECT_DOUBLE_EQ(preview_->View().minX, 0.0);
  EXPECT_DOUBLE_EQ(preview_->View().width, 600.0);
  EXPECT_DOUBLE_EQ(preview_->View().minY, 0.0);

  gViewMode = 1;  // with the working area
  preview_->FitPreviewView();
  EXPECT_DOUBLE_EQ(preview_->View().minX, -100.0);
  EXPECT_DOUBLE_EQ(preview_->View().width, 1000.0);
  EXPECT_DOUBLE_EQ(preview_->View().minY, -50.0);

  gViewMode = 2;  // the job alone, where it lies on the machine (zero point 200, 100)
  preview_->FitPreviewView();
  EXPECT_DOUBLE_EQ(preview_->View().width, 40.0);
  EXPECT_LE(koordinaten_->MinX(), 200.0F);
  EXPECT_GE(koordinaten_->MaxX(), 240.0F);
  EXPECT_LE(koordinaten_->MinY(), 100.0F);
  EXPECT_GE(koordinaten_->MaxY(), 130.0F);
  EXPECT_GT(koordinaten_->MinX(), 150.0F);
  // A grid line passes through the origin.
  EXPECT_FLOAT_EQ(std::fmod(koordinaten_->MinX(), koordinaten_->ScalX()), 0.0F);
}

TEST_F(PreviewViewTest, ACollapsedComponentOrNoJobStillGivesAFiniteView) {
  gViewMode = 2;
  preview_->FitPreviewView();  // nothing converted yet
  EXPECT_TRUE(std::isfinite(preview_->View().width));
  EXPECT_GT(preview_->View().width, 0.0);
  BuildJob(dfHpgl, [] { Rectangle(40, 30); });
  koordinaten_->SetBounds(0, 0, 400, 0);
  preview_->FitPreviewView();
  EXPECT_TRUE(std::isfinite(preview_->View().height));
  EXPECT_GT(preview_->View().height, 0.0);
}

TEST_F(PreviewViewTest, ViewCommandsZoomAndPanByHalfTheViewAndAskForARedraw) {
  gViewMode = 1;
  SetParameter(param::ABNX, 0);
  SetParameter(param::ABNY, 0);
  SetParameter(param::ABMX, 400000);
  SetParameter(param::ABMY, 300000);
  BuildJob(dfHpgl, [] { Rectangle(40, 30); });
  struct TCase {
    int32_t command;
    double minX, minY, width;
  };
  const TCase cases[] = {
      {0, 100, 75, 200},  // zoom in around the centre (200, 150)
      {2, 0, 150, 400},   // pan up
      {3, 0, -150, 400},  // pan down
      {4, 200, 0, 400},   // pan right
      {5, -200, 0, 400},  // pan left
      {6, 0, 0, 400},     // grid only
      {7, 0, 0, 400},     // fit
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.command);
    preview_->FitPreviewView();
    gRedrawRequest = 0;
    preview_->ChangePreviewView(c.command);
    EXPECT_DOUBLE_EQ(preview_->View().minX, c.minX);
    EXPECT_DOUBLE_EQ(preview_->View().minY, c.minY);
    EXPECT_DOUBLE_EQ(preview_->View().width, c.width);
    EXPECT_EQ(gRedrawRequest, 1);
  }
  preview_->SetPreviewMouseMode(pmDragView);
  preview_->ChangePreviewView(1);  // fit and mouse mode 0
  EXPECT_EQ(preview_->MouseMode(), pmNone);
}

TEST_F(PreviewViewTest, ToggleToolSwitchesItLogsTheChangeAndColoursThePanels) {
  BuildJob(dfHpgl, [] {
    Rectangle(40, 30);
    SelectTool(3);
  });
  SetParameter(param::WF1, 0x0000FF);
  SetParameter(param::WF3, 0x00FF00);
  preview_->FitPreviewView();
  preview_->ToggleToolEnabled(3);
  EXPECT_EQ(Param(param::WA3), 0);
  EXPECT_EQ(gParamTable[param::WA3].changed, 1);
  EXPECT_EQ(gParamTable[param::WA3].dialogValue, 0);
  EXPECT_EQ(controls_.panels[1], (TToolPanelLook{0x0000FF, kButtonFace, false}));
  EXPECT_EQ(controls_.panels[2], (TToolPanelLook{kButtonFace, kBlack, false}));  // not used
  EXPECT_EQ(controls_.panels[3], (TToolPanelLook{kButtonFace, 0x00FF00, true}));
  preview_->ToggleToolEnabled(3);
  EXPECT_EQ(Param(param::WA3), 1);
  EXPECT_EQ(controls_.panels[3], (TToolPanelLook{0x00FF00, kButtonFace, false}));
}

}  // namespace
