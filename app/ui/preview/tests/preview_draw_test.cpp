// The preview's drawing passes on a recording canvas: lines in the tool
// colours, switched-off tools, drill circles, copies, the DIN/ISO walk, the
// depth shading, the markers, the frames and the status panels.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/program/program_flags.h"
#include "core/base/file_names.h"
#include "core/base/state_stack.h"
#include "core/seams/main_view.h"
#include "job/job_install.h"
#include "job/load/job_host.h"
#include "job/load/job_loader.h"
#include "job/model/data_format.h"
#include "job/model/element_builder.h"
#include "job/model/job_extents.h"
#include "job/model/packed_arcs.h"
#include "support/test_data.h"
#include "ui/preview/preview_job_host.h"
#include "ui/preview/tests/preview_fixture.h"

namespace {

constexpr TColor kToolRed = 0x0000FF;
constexpr TColor kToolGreen = 0x00FF00;

void Move(double x_mm, double y_mm) { AddLineXY(x_mm * kUnitsPerMm, y_mm * kUnitsPerMm); }

// A hole as the drill reader makes it: move there, pen down, pen up.
void Hole(double x_mm, double y_mm) {
  Move(x_mm, y_mm);
  PenDown();
  PenUp();
}

// An outline from (x, y) through the corners of a w x h rectangle.
void Outline(double x, double y, double w, double h) {
  PenUp();
  Move(x, y);
  PenDown();
  Move(x + w, y);
  Move(x + w, y + h);
  Move(x, y + h);
  Move(x, y);
  PenUp();
}

class PreviewDrawTest : public PreviewTest {
 protected:
  // An HPGL job: the outline of a w x h mm rectangle at (0, 0) with tool 1.
  static void BuildOutlineJob(double w, double h) {
    BuildJob(dfHpgl, [w, h] {
      SelectTool(1);
      Outline(0, 0, w, h);
    });
  }
  void SetUp() override {
    PreviewTest::SetUp();
    gViewMode = 2;
    SetParameter(param::WF1, static_cast<int32_t>(kToolRed));
    SetParameter(param::WF2, static_cast<int32_t>(kToolGreen));
  }

  // Loads the job file as opening it does: converted, fitted and drawn.
  static void LoadWithTheLoader(const std::string& job) {
    gJobFile = job;
    StateStackOp(soSet, psFileLoaded);
    gLoadSubState = 0;
    LoadConvertStep();  // converts and fits
    LoadConvertStep();  // the watch: origin, fit, tool panels, redraw
    ASSERT_EQ(gLoadSubState, 1);
  }
  std::vector<TCanvasCall> DrawnIn(TCanvasOp op, TColor penColor) const {
    std::vector<TCanvasCall> found;
    for (const TCanvasCall& call : Drawn(op)) {
      if (call.pen.color == penColor) found.push_back(call);
    }
    return found;
  }
  static TPixelRect LineBox(TPixelPoint from, TPixelPoint to) { return {from.x, from.y, to.x, to.y}; }
  TPixelPoint Centre(const TCanvasCall& ellipse) const {
    return {(ellipse.box.left + ellipse.box.right) / 2, (ellipse.box.top + ellipse.box.bottom) / 2};
  }
  // The marker radius: half a percent of the component's X range.
  double MarkerRadius() const { return (static_cast<double>(koordinaten_->MaxX()) - koordinaten_->MinX()) * 0.005; }
  // Circle centres are the middle of their box: within a pixel of the point.
  static void ExpectNear(TPixelPoint actual, TPixelPoint expected) {
    EXPECT_LE(std::abs(actual.x - expected.x), 1) << actual.x << " " << expected.x;
    EXPECT_LE(std::abs(actual.y - expected.y), 1) << actual.y << " " << expected.y;
  }
};

TEST_F(PreviewDrawTest, AnHpglJobIsDrawnInItsToolColourAndPenUpMovesAreNot) {
  BuildOutlineJob(40, 30);
  FitAndRedraw();
  const auto lines = DrawnIn(TCanvasOp::Line, kToolRed);
  ASSERT_EQ(lines.size(), 4U);
  EXPECT_EQ(lines[0].box, LineBox(Pixel(0, 0), Pixel(40, 0)));
  EXPECT_EQ(lines[1].box, LineBox(Pixel(40, 0), Pixel(40, 30)));
  EXPECT_EQ(lines[3].box, LineBox(Pixel(0, 30), Pixel(0, 0)));
  EXPECT_EQ(lines[0].pen.width, 1);
  EXPECT_EQ(lines[0].pen.mode, TPenMode::Copy);
  EXPECT_EQ(RecordingView().PanelText(6), "");
}

// A job of one point (a teach-in file with a single point, an HPGL dot, a
// DIN/ISO program that drills one hole) is drawn as a mark at the point in its
// tool's colour, once, round the zero point's marker (which lies on the
// point whenever the job's origin is its corner); a job with extent gets no
// mark, nor does an HPGL point only reached pen up, which cuts nothing (the
// preview shows the table).
TEST_F(PreviewDrawTest, AJobOfOnePointIsDrawnAsAMark) {
  constexpr int32_t kXY = 3;
  constexpr int32_t kXYZ = 7;
  struct Case {
    const char* name;
    int32_t format;
    std::function<void()> elements;
    int marks;
  } const cases[] = {
      {"a dot", dfHpgl, [] { Hole(150, 100); }, 1},
      {"a dot drawn twice", dfHpgl, [] { Hole(150, 100); Hole(150, 100); }, 1},
      {"a point reached pen up", dfHpgl, [] { Move(150, 100); }, 0},
      {"two points", dfHpgl, [] { Hole(150, 100); Hole(160, 100); }, 0},
      {"a DIN/ISO program drilling one hole", dfDinIso,
       [] {
         AddAxisMove(0, 0, 0, 0, kXY);  // a rapid elsewhere first
         AddAxisMove(150000, 100000, 0, 0, kXY);
         PenDown();
         AddAxisMove(150000, 100000, -1000, 0, kXYZ);
         PenUp();
         AddAxisMove(150000, 100000, 5000, 0, kXYZ);
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuildJob(c.format, [&c] {
      SelectTool(1);
      c.elements();
    });
    FitAndRedraw();
    const auto marks = DrawnIn(TCanvasOp::Ellipse, kToolRed);
    ASSERT_EQ(static_cast<int>(marks.size()), c.marks);
    if (c.marks == 0) continue;
    ExpectNear(Centre(marks[0]), Pixel(150, 100));
    const int32_t diameter = marks[0].box.right - marks[0].box.left;
    const double zeroMarkerDiameter = 2 * 1.5 * MarkerRadius() * koordinaten_->SfX();
    EXPECT_GT(diameter, zeroMarkerDiameter + 2) << "round the zero point's marker";
    EXPECT_LE(diameter, koordinaten_->Width() / 20) << "a mark, not a smear";
  }
  // The point of a switched-off tool is passed over as its lines are: no
  // mark, not even a white one over the grid and the zero point's marker.
  SetParameter(param::WA1, 0);
  BuildJob(dfHpgl, [] {
    SelectTool(1);
    Hole(150, 100);
  });
  FitAndRedraw();
  EXPECT_TRUE(DrawnIn(TCanvasOp::Ellipse, kToolRed).empty());
  EXPECT_TRUE(DrawnIn(TCanvasOp::Ellipse, kWhite).empty());
}

// The file teach-in writes for one point, loaded as the program loads it,
// with the zero point away from the table's origin: the pen goes down before
// any move, so the builder widens the job's extents by its start (the zero
// point's offset, 150 x 100 mm) and the drawn move has no pen-up move before
// it. The preview still shows a point: the mark round the zero point at the
// table view's scale, and no line into it from where the canvas's pen was
// (a line from the table's far corner on the first load). Two copies of it
// are two points, no line between them.
TEST_F(PreviewDrawTest, TheTeachInFileOfOnePointIsDrawnAsAMarkWithTheZeroPointAwayFromTheOrigin) {
  SetParameter(param::NX, 0);
  SetParameter(param::NY, 0);
  SetParameter(param::MX, 300000);
  SetParameter(param::MY, 200000);
  SetParameter(param::UX, 150000);
  SetParameter(param::UY, 100000);
  SetParameter(param::SP, dfHpgl);
  const std::string job = program_->Dir() + "TEACH.PLT";
  {
    std::ofstream out(job, std::ios::binary);
    out << "IN;PA;PU; SP1; PD0,0; PU; SP;";
  }
  TPreviewJobHost host(*preview_);
  SetJobHost(&host);
  const auto load = [&] { LoadWithTheLoader(job); };
  const auto expectNoLineOfLength = [&] {
    for (const TCanvasCall& line : DrawnIn(TCanvasOp::Line, kToolRed)) {
      EXPECT_EQ(line.box, LineBox(Pixel(150, 100), Pixel(150, 100))) << "a line into the point";
    }
  };
  for (const int32_t mode : {0, 2}) {
    SCOPED_TRACE(mode);
    gViewMode = 0;
    preview_->ShowJobPicture(false);  // the table's view, to compare the scale with
    const double tableWidth = preview_->View().width;
    preview_->ShowJobPicture(true);
    gViewMode = mode;
    load();
    ASSERT_TRUE(preview_->JobIsAPoint());
    EXPECT_NEAR(preview_->View().width, tableWidth, 1e-9) << "the table view's scale";
    const auto marks = DrawnIn(TCanvasOp::Ellipse, kToolRed);
    ASSERT_EQ(marks.size(), 1U);
    ExpectNear(Centre(marks[0]), Pixel(150, 100));
    EXPECT_LE(marks[0].box.right - marks[0].box.left, koordinaten_->Width() / 20) << "a mark, not a smear";
    expectNoLineOfLength();
  }
  SetParameter(param::NUANZX, 2);
  SetParameter(param::NUDIFFX, 50000);
  load();
  EXPECT_FALSE(preview_->JobIsAPoint());
  for (const TCanvasCall& line : DrawnIn(TCanvasOp::Line, kToolRed)) {
    EXPECT_EQ(line.box.left, line.box.right) << "a line between the copies";
    EXPECT_EQ(line.box.top, line.box.bottom);
  }
}

// After a refused load the preview shows the machine table with its grid and
// axes, without the job that was loaded before; a new job is drawn again.
TEST_F(PreviewDrawTest, WithoutItsJobPictureThePreviewDrawsTheGridAndAxesAlone) {
  BuildOutlineJob(40, 30);
  FitAndRedraw();
  ASSERT_EQ(DrawnIn(TCanvasOp::Line, kToolRed).size(), 4U);
  const std::size_t before = canvas_.Calls().size();
  preview_->ShowJobPicture(false);
  const auto drawnSince = [&](TCanvasOp op) {
    const auto& calls = canvas_.Calls();
    return std::count_if(calls.begin() + static_cast<std::ptrdiff_t>(before), calls.end(),
                         [op](const TCanvasCall& call) { return call.op == op; });
  };
  EXPECT_TRUE(DrawnIn(TCanvasOp::Line, kToolRed).empty());
  EXPECT_GT(drawnSince(TCanvasOp::Fill), 0) << "the old picture cleared";
  EXPECT_GT(drawnSince(TCanvasOp::Pixel), 0) << "the grid";
  EXPECT_GT(drawnSince(TCanvasOp::Text), 0) << "the axes' labels";
  preview_->ShowJobPicture(true);
  FitAndRedraw();
  EXPECT_EQ(DrawnIn(TCanvasOp::Line, kToolRed).size(), 4U);
}

// Without a job the preview fits the machine table, at the start as after a
// refused load, in the table's view and in the job's view (the program's
// first): the refused file's extents (here a job far off the table) are not
// what the view fits, and the table's frame is drawn.
TEST_F(PreviewDrawTest, AfterARefusedLoadThePreviewShowsTheTableAsAtTheStart) {
  for (const int32_t number : {param::NX, param::NY, param::ABNX, param::ABNY}) SetParameter(number, 0);
  for (const int32_t number : {param::MX, param::ABMX}) SetParameter(number, 300000);
  for (const int32_t number : {param::MY, param::ABMY}) SetParameter(number, 200000);
  SetParameter(param::UX, 20000);
  SetParameter(param::UY, 20000);
  // The table between the component's left and right, bottom and top pixels.
  const auto showsTable = [this] {
    const int32_t right = koordinaten_->Width() - 1;
    const int32_t bottom = koordinaten_->Height() - 1;
    EXPECT_LE(koordinaten_->LogX(0), 0.0);
    EXPECT_GE(koordinaten_->LogX(right), 300.0);
    EXPECT_LE(koordinaten_->LogY(bottom), 0.0);
    EXPECT_GE(koordinaten_->LogY(0), 200.0);
  };
  // The component's limits of the table's view: the job's view shows the same.
  std::optional<std::array<float, 4>> tableLimits;
  for (const int32_t mode : {0, 2}) {
    SCOPED_TRACE("view mode " + std::to_string(mode));
    gViewMode = mode;
    ResetJobExtents();
    preview_->ShowJobPicture(false);  // the start: no job yet
    const std::array<float, 4> limits = {koordinaten_->MinX(), koordinaten_->MaxX(), koordinaten_->MinY(),
                                         koordinaten_->MaxY()};
    if (!tableLimits) tableLimits = limits;
    EXPECT_EQ(limits, *tableLimits);
    const TPreviewView start = preview_->View();
    EXPECT_LE(start.minX, 0.0);
    EXPECT_GE(start.maxX, 300.0);
    EXPECT_LE(start.minY, 0.0);
    EXPECT_GE(start.maxY, 200.0);
    EXPECT_LT(start.width, 2 * 300.0);
    showsTable();
    EXPECT_EQ(Drawn(TCanvasOp::Rectangle).size(), 2U) << "the working area and the table";

    BuildJob(dfHpgl, [] {
      SelectTool(1);
      Outline(900, 700, 40, 30);
    });
    preview_->ShowJobPicture(true);
    FitAndRedraw();
    ASSERT_GT(preview_->View().maxX, 900.0);
    preview_->ShowJobPicture(false);  // the next file is refused
    const TPreviewView refused = preview_->View();
    EXPECT_DOUBLE_EQ(refused.minX, start.minX);
    EXPECT_DOUBLE_EQ(refused.minY, start.minY);
    EXPECT_DOUBLE_EQ(refused.width, start.width);
    EXPECT_DOUBLE_EQ(refused.height, start.height);
    showsTable();
    EXPECT_TRUE(DrawnIn(TCanvasOp::Line, kToolRed).empty());
    EXPECT_EQ(Drawn(TCanvasOp::Rectangle).size(), 2U);
  }
}

// One scale for X and Y: a 10 x 10 mm square is drawn square and the
// markers' circles round in every view mode at every window size (with
// the table and working area in view, the square is a few pixels wide).
TEST_F(PreviewDrawTest, ASquareIsDrawnSquareAndACircleRoundAtEverySize) {
  BuildOutlineJob(10, 10);
  SetParameter(param::UX, 50000);
  SetParameter(param::UY, 40000);
  // The table and the working area of a 300 x 200 mm machine.
  for (const int32_t number : {param::NX, param::NY, param::ABNX, param::ABNY}) SetParameter(number, 0);
  for (const int32_t number : {param::MX, param::ABMX}) SetParameter(number, 300000);
  for (const int32_t number : {param::MY, param::ABMY}) SetParameter(number, 200000);
  const TPixelPoint sizes[] = {{400, 300}, {300, 400}, {640, 200}, {250, 250}, {1000, 700}, {1280, 720}};
  for (const TPixelPoint size : sizes) {
    for (const int32_t mode : {0, 1, 2}) {
      SCOPED_TRACE(std::to_string(size.x) + " x " + std::to_string(size.y) + ", view mode " + std::to_string(mode));
      gViewMode = mode;
      koordinaten_->SetBounds(0, 0, size.x, size.y);
      FitAndRedraw();
      EXPECT_DOUBLE_EQ(koordinaten_->SfX(), koordinaten_->SfY());
      const auto lines = DrawnIn(TCanvasOp::Line, kToolRed);
      ASSERT_EQ(lines.size(), 4U);
      int32_t left = lines[0].box.left, right = left, top = lines[0].box.top, bottom = top;
      for (const TCanvasCall& line : lines) {
        left = std::min({left, line.box.left, line.box.right});
        right = std::max({right, line.box.left, line.box.right});
        top = std::min({top, line.box.top, line.box.bottom});
        bottom = std::max({bottom, line.box.top, line.box.bottom});
      }
      EXPECT_GT(right - left, 2);
      EXPECT_LE(std::abs((right - left) - (bottom - top)), 1) << right - left << " x " << bottom - top;
      const auto circles = Drawn(TCanvasOp::Ellipse);
      ASSERT_FALSE(circles.empty());
      for (const TCanvasCall& circle : circles) {
        const int32_t w = circle.box.right - circle.box.left;
        const int32_t h = circle.box.bottom - circle.box.top;
        EXPECT_LE(std::abs(w - h), 1) << w << " x " << h;
      }
    }
  }
}

TEST_F(PreviewDrawTest, ASwitchedOffToolIsPassedOverInLinesAndDrawnWhiteInDrillHoles) {
  SetParameter(param::WA2, 0);
  BuildJob(dfHpgl, [] {
    SelectTool(1);
    Outline(0, 0, 40, 30);
    SelectTool(2);
    Outline(50, 0, 20, 20);
  });
  FitAndRedraw();
  EXPECT_EQ(DrawnIn(TCanvasOp::Line, kToolRed).size(), 4U);
  EXPECT_TRUE(DrawnIn(TCanvasOp::Line, kToolGreen).empty());
  EXPECT_TRUE(DrawnIn(TCanvasOp::Line, kWhite).empty());
  EXPECT_EQ(controls_.panels[2], (TToolPanelLook{kButtonFace, kToolGreen, true}));

  BuildJob(dfDrill1, [] {
    SelectTool(1);
    for (double x : {10.0, 20.0}) Hole(x, 10);
    SelectTool(2);
    for (double x : {30.0, 40.0}) Hole(x, 10);
  });
  FitAndRedraw();
  // Holes are circles, never lines.
  EXPECT_TRUE(DrawnIn(TCanvasOp::Line, kToolRed).empty());
  const auto red = DrawnIn(TCanvasOp::Ellipse, kToolRed);
  const auto white = DrawnIn(TCanvasOp::Ellipse, kWhite);
  ASSERT_EQ(red.size(), 2U);
  ASSERT_EQ(white.size(), 2U);
  ExpectNear(Centre(red[1]), Pixel(20, 10));
  ExpectNear(Centre(white[0]), Pixel(30, 10));
  const double r = MarkerRadius();
  EXPECT_EQ(red[0].box, (TPixelRect{Pixel(10 - r, 0).x, Pixel(0, 10 + r).y, Pixel(10 + r, 0).x, Pixel(0, 10 - r).y}));
}

TEST_F(PreviewDrawTest, WithDrillMarksPenUpPointsOfEveryFormatBecomeCirclesInTheToolColour) {
  SetParameter(param::DJ, 1);
  BuildJob(dfHpgl, [] {
    SelectTool(1);
    Move(10, 10);
    Move(10, 10);  // the same point again: one circle
    Move(20, 15);
    Outline(0, 0, 40, 30);
  });
  FitAndRedraw();
  const auto circles = DrawnIn(TCanvasOp::Ellipse, kToolRed);
  ASSERT_EQ(circles.size(), 3U);  // (10, 10), (20, 15) and the outline's start (0, 0) after (20, 15)
  ExpectNear(Centre(circles[0]), Pixel(10, 10));
  ExpectNear(Centre(circles[1]), Pixel(20, 15));
  EXPECT_EQ(DrawnIn(TCanvasOp::Line, kToolRed).size(), 4U);
}

TEST_F(PreviewDrawTest, CopiesAreDrawnTheirDistanceApart) {
  SetParameter(param::NUANZX, 3);
  SetParameter(param::NUDIFFX, 50000);
  BuildOutlineJob(40, 10);
  FitAndRedraw();
  const auto lines = DrawnIn(TCanvasOp::Line, kToolRed);
  ASSERT_EQ(lines.size(), 12U);
  for (int copy = 0; copy < 3; ++copy) {
    EXPECT_EQ(lines[4 * copy].box, LineBox(Pixel(50.0 * copy, 0), Pixel(50.0 * copy + 40, 0))) << copy;
  }
}

TEST_F(PreviewDrawTest, DinJobsFollowRelativeMovesSubprogramsAndZeroPointOffsets) {
  gViewMode = 1;
  SetParameter(param::ABNX, -10000);
  SetParameter(param::ABNY, -10000);
  SetParameter(param::ABMX, 100000);
  SetParameter(param::ABMY, 60000);
  constexpr int32_t kXY = 3;
  BuildJob(dfDinIso, [] {
    SelectTool(1);
    AddAxisMove(0, 0, 0, 0, kXY);
    PenDown();
    AddAxisMove(10000, 0, 0, 0, kXY);
    AddCoordinateMode(0);
    AddAxisMove(0, 5000, 0, 0, kXY);  // relative: to (10, 5)
    AddCoordinateMode(1);
    AddSubprogramCall(1);
    AddZeroPointOffset(50000, -1.0, -1.0, -1.0, 1, true);
    AddZeroPointOffset(0, 0, 0, 0, 1, false);
    PenUp();
    AddAxisMove(0, 0, 0, 0, kXY);
    PenDown();
    AddAxisMove(10000, 0, 0, 0, kXY);  // (50, 0) to (60, 0) with the offset
    BeginSubprogram(1);
    AddAxisMove(20000, 5000, 0, 0, kXY);
    BeginSubprogram(0);
  });
  gJobWalk.x = 777;  // a running job's walk position
  FitAndRedraw();
  EXPECT_EQ(gJobWalk.x, 777);
  const auto lines = DrawnIn(TCanvasOp::Line, kToolRed);
  ASSERT_EQ(lines.size(), 4U);
  EXPECT_EQ(lines[0].box, LineBox(Pixel(0, 0), Pixel(10, 0)));
  EXPECT_EQ(lines[1].box, LineBox(Pixel(10, 0), Pixel(10, 5)));
  EXPECT_EQ(lines[2].box, LineBox(Pixel(10, 5), Pixel(20, 5)));
  EXPECT_EQ(lines[3].box, LineBox(Pixel(50, 0), Pixel(60, 0)));
}

TEST_F(PreviewDrawTest, MultiCamDepthShadesTheToolColourAndStartsAtTheFirstPoint) {
  SetParameter(param::WF1, 0x000080);
  BuildJob(dfMultiCam3D, [] {
    SelectTool(1);
    PenDown();
    AddMoveXYZ(10 * kUnitsPerMm, 10 * kUnitsPerMm, 0);
    AddMoveXYZ(20 * kUnitsPerMm, 10 * kUnitsPerMm, 3);
    AddMoveXYZ(20 * kUnitsPerMm, 20 * kUnitsPerMm, -200);
    AddMoveXYZ(10 * kUnitsPerMm, 20 * kUnitsPerMm, -200);
  });
  FitAndRedraw();
  std::vector<TCanvasCall> lines;
  for (const TCanvasCall& call : Drawn(TCanvasOp::Line)) {
    if (call.pen.color != kBlack) lines.push_back(call);
  }
  ASSERT_EQ(lines.size(), 3U);  // no line into the first point
  EXPECT_EQ(lines[0].box, LineBox(Pixel(10, 10), Pixel(20, 10)));
  EXPECT_EQ(lines[0].pen.color, 0x000083U);
  EXPECT_EQ(lines[1].pen.color, 0x000080U);  // the sum would be negative
  EXPECT_EQ(lines[2].pen.color, 0x000080U);
}

TEST_F(PreviewDrawTest, MarkersShowTheZeroPointAndTheMachineWhenReferenced) {
  SetParameter(param::UX, 20000);
  SetParameter(param::UY, 10000);
  gMachineReferenced = 1;
  gMachinePos[0] = 30000;
  gMachinePos[1] = 25000;
  BuildOutlineJob(40, 30);
  FitAndRedraw();
  const auto ellipses = Drawn(TCanvasOp::Ellipse);
  ASSERT_EQ(ellipses.size(), 3U);
  EXPECT_EQ(ellipses[0].brush.color, kBlack);
  EXPECT_EQ(ellipses[1].brush.color, kWhite);
  EXPECT_EQ(ellipses[2].brush.color, kRed);
  ExpectNear(Centre(ellipses[1]), Pixel(20, 10));
  ExpectNear(Centre(ellipses[2]), Pixel(30, 25));
  EXPECT_GT(ellipses[0].box.right - ellipses[0].box.left, ellipses[1].box.right - ellipses[1].box.left);
  EXPECT_EQ(RecordingView().Enabled(TViewForm::MainWindow, "movebtn"), 1);
  EXPECT_EQ(RecordingView().Enabled(TViewForm::MainWindow, "posbtn"), 1);

  gLargeFileLevel = 1;  // the machine position is not shown for large files
  preview_->SetPreviewGrid(false);
  preview_->RedrawPreview();
  EXPECT_EQ(Drawn(TCanvasOp::Ellipse).size(), 2U);
}

TEST_F(PreviewDrawTest, AnIncompleteLargeFileIsCrossedOut) {
  BuildOutlineJob(40, 30);
  gLargeFileLevel = 2;
  FitAndRedraw();
  const TKoordinaten& k = *koordinaten_;
  const auto lines = Drawn(TCanvasOp::Line);
  const TPixelRect diagonal = LineBox(Pixel(k.MinX(), k.MinY()), Pixel(k.MaxX(), k.MaxY()));
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const TCanvasCall& c) {
    return c.box == diagonal && c.pen.color == kBlack;
  }));
}

TEST_F(PreviewDrawTest, ViewModesWithTheTableFrameItWithoutCoveringTheJob) {
  SetParameter(param::ABNX, 0);
  SetParameter(param::ABNY, 0);
  SetParameter(param::ABMX, 300000);
  SetParameter(param::ABMY, 200000);
  SetParameter(param::MX, 250000);
  SetParameter(param::MY, 150000);
  SetParameter(param::NUANZX, 2);
  SetParameter(param::NCDREHEN, 90);
  SetParameter(param::RAENA, 1);
  BuildJob(dfHpgl, [] {
    SelectTool(1);
    Outline(10, 10, 40, 30);
  });
  for (int32_t mode : {0, 1}) {
    gViewMode = mode;
    FitAndRedraw();
    const auto frames = Drawn(TCanvasOp::Rectangle);
    ASSERT_EQ(frames.size(), 2U) << mode;
    EXPECT_EQ(frames[0].pen, (TPen{0xC8C8C8, 4, TPenStyle::Solid, TPenMode::Copy}));
    EXPECT_EQ(frames[0].box, (TPixelRect{Pixel(0, 200).x, Pixel(0, 200).y, Pixel(300, 0).x, Pixel(300, 0).y}));
    EXPECT_EQ(frames[1].pen, (TPen{0x909090, 1, TPenStyle::Dash, TPenMode::Copy}));
    EXPECT_EQ(frames[1].box, (TPixelRect{Pixel(0, 150).x, Pixel(0, 150).y, Pixel(250, 0).x, Pixel(250, 0).y}));
    for (const TCanvasCall& frame : frames) EXPECT_EQ(frame.brush.style, TBrushStyle::Clear);
  }
  gViewMode = 2;
  FitAndRedraw();
  EXPECT_TRUE(Drawn(TCanvasOp::Rectangle).empty());
  EXPECT_EQ(RecordingView().PanelText(5), "2:1");
  EXPECT_EQ(RecordingView().PanelText(3), "R");
  EXPECT_EQ(RecordingView().PanelText(4), "90");
}

TEST_F(PreviewDrawTest, InInchesTheJobAndItsZeroPointMarkerMeet) {
  SetParameter(param::EINH, 2);
  SetParameter(param::UX, 254000);  // 10 inches
  SetParameter(param::UY, 127000);
  BuildOutlineJob(40, 30);
  FitAndRedraw();
  const auto lines = DrawnIn(TCanvasOp::Line, kToolRed);
  ASSERT_EQ(lines.size(), 4U);
  const auto markers = Drawn(TCanvasOp::Ellipse);
  ASSERT_EQ(markers.size(), 2U);
  const TPixelPoint corner{lines[0].box.left, lines[0].box.top};
  ExpectNear(Centre(markers[1]), corner);
  EXPECT_EQ(corner, Pixel(10.0, 5.0));
}

TEST_F(PreviewDrawTest, AJobLoadedByTheLoaderIsDrawnFromItsElementLists) {
  SetParameter(param::WA3, 0);
  const std::string job = program_->Dir() + "BRACKET.PLT";
  std::filesystem::copy_file(torvik_test::TestData("fixtures/bracket.plt"), job);
  TPreviewJobHost host(*preview_);
  SetJobHost(&host);
  LoadWithTheLoader(job);
  if (HasFatalFailure()) return;
  // The outline and the arc of tool 1, the circles and slot of tool 2; tool 3 is off.
  EXPECT_GT(DrawnIn(TCanvasOp::Line, kToolRed).size(), 4U);
  EXPECT_GT(DrawnIn(TCanvasOp::Line, kToolGreen).size(), 4U * 8U);
  EXPECT_TRUE(DrawnIn(TCanvasOp::Line, kWhite).empty());
  EXPECT_EQ(controls_.panels[3].raised, true);
  const auto outline = DrawnIn(TCanvasOp::Line, kToolRed);
  EXPECT_EQ(outline[0].box, LineBox(Pixel(0, 0), Pixel(150, 0)));
}

// A preview that starts without a job (the widget's start, a refused load)
// draws the job the loader then loads through the preview's own host.
TEST_F(PreviewDrawTest, AJobLoadedThroughThePreviewsHostIsShownAfterAStartWithoutOne) {
  SetParameter(param::WA3, 0);
  const std::string job = program_->Dir() + "BRACKET.PLT";
  std::filesystem::copy_file(torvik_test::TestData("fixtures/bracket.plt"), job);
  preview_->ShowJobPicture(false);
  TPreviewJobHost host(*preview_);
  SetJobHost(&host);
  LoadWithTheLoader(job);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(preview_->ShowsJob());
  EXPECT_GT(DrawnIn(TCanvasOp::Line, kToolRed).size(), 4U);
}

// A DIN/ISO job's packed arcs are drawn chord by chord, as their chords.
TEST_F(PreviewDrawTest, PackedArcsAreDrawnAsTheirChords) {
  InstallJob();
  SetParameter(param::SP, dfDinIso);
  const std::string job = program_->Dir() + "ARCS.CNC";
  {
    std::ofstream out(job, std::ios::binary);
    out << "G0 X0 Y0 Z5\nG1 Z-1\nG2 X20 Y0 I10 J0\nG91 G3 X-10 Y10 I0 J10\nG90\nG2 X0 Y0 Z-2 I-5 J0\n";
  }
  TPreviewJobHost host(*preview_);
  SetJobHost(&host);
  const auto drawnLines = [&] {
    LoadWithTheLoader(job);
    std::vector<TPixelRect> lines;
    for (const TCanvasCall& call : Drawn(TCanvasOp::Line)) lines.push_back(call.box);
    return lines;
  };
  const std::vector<TPixelRect> chords = drawnLines();
  ASSERT_GT(chords.size(), 20U);

  const int32_t packingFrom = ArcPackingFrom();
  SetArcPackingFrom(0);
  const std::vector<TPixelRect> packed = drawnLines();
  const int32_t packedArcs = PackedArcCount();
  SetArcPackingFrom(packingFrom);
  EXPECT_GT(packedArcs, 0);
  EXPECT_EQ(packed, chords);
}

}  // namespace
