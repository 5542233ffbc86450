// The 2-D and 3-D element streams.
#include <gtest/gtest.h>

#include "core/base/controller_status.h"
#include "core/link/controller_caps.h"
#include "job/job_install.h"
#include "job/model/data_format.h"
#include "job/load/conversion.h"
#include "job/load/job_loader.h"
#include "job/load/job_origin.h"
#include "job/load/job_stream.h"
#include "job/model/element_builder.h"
#include "job/model/job_extents.h"
#include "job/model/job_lists.h"
#include "job/tests/job_fixture.h"
#include "support/golden_file.h"
#include "support/test_data.h"
#include "core/base/param_numbers.h"

namespace {

class JobStreamTest : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    StartConversion();
    UpdateJobScales();
    gJobOriginX = gJobOriginY = 0.0;
  }

  static std::string Format(const TStreamElement& e, bool withU) {
    std::string text = std::to_string(e.type) + ":" + std::to_string(e.x) + "," + std::to_string(e.y) + "," +
                       std::to_string(e.z);
    if (withU) text += "," + std::to_string(e.u);
    if (e.penUp) text += "u";
    return text;
  }
  // Every element of one pass, "type:x,y,z[,u][u]".
  static std::string Pass2D() {
    std::string text;
    TStreamElement e{};
    while (NextJobElement(e)) text += (text.empty() ? "" : " ") + Format(e, false);
    return text;
  }
  static std::string Pass3D() {
    std::string text;
    TStreamElement e{};
    while (NextJobElement3D(e)) text += (text.empty() ? "" : " ") + Format(e, true);
    return text;
  }
};

TEST_F(JobStreamTest, FileUnitsBecomeMicrometresOnTheZeroPoint) {
  SetParameter(param::UX, 10000);  // MA 1: 40 file units per mm
  SelectTool(1);
  PenDown();
  AddLineXY(400, 80);
  AddSpeeds(1.5, 2.0004, 3);
  AddDwell(250);
  RewindJob();
  EXPECT_EQ(Pass2D(), "0:20000,2000,0 2:1500,2000,3000 5:250,0,0");
}

TEST_F(JobStreamTest, SwitchedOffToolsAreLeftOut) {
  SelectTool(1);
  PenDown();
  AddLineXY(40, 0);
  SelectTool(2);
  PenDown();
  AddLineXY(80, 0);
  AddDwell(5);
  SelectTool(1);
  PenDown();
  AddLineXY(120, 0);
  SetParameter(param::WA1 + 1, 0);
  RewindJob();
  // The plunge point at (80, 0) is tool 1's; after the dwell it is an axis move.
  EXPECT_EQ(Pass2D(), "0:1000,0,0 1:2000,0,0 0:3000,0,0");
  EXPECT_TRUE(IsToolUsed(2));
  EXPECT_FALSE(IsToolUsed(3));
}

TEST_F(JobStreamTest, ArcElementsNeedFirmware13000AndEqualScales) {
  SelectTool(1);
  PenDown();
  AddArcBlock(40, -40, 0, 1.5, true);
  AddLineXY(40, 0);
  AddArcBlock(0, 0, 0, 0, false);
  struct {
    int32_t firmware, scaleY;
    const char* stream;
  } const cases[] = {
      {12999, 1000, "0:1000,0,0"},
      {13000, 2000, "0:1000,0,0"},
      {13000, 1000, "11:1000,-1000,1500001 0:1000,0,0 12:0,0,0"},
  };
  for (const auto& c : cases) {
    gControllerVersion = c.firmware;
    SetParameter(param::SY, c.scaleY);
    UpdateJobScales();
    RewindJob();
    EXPECT_EQ(Pass2D(), c.stream) << c.firmware;
  }
}

TEST_F(JobStreamTest, AFinalReturnToTheOriginStaysAtTheLastPosition) {
  SelectTool(1);
  PenDown();
  AddLineXY(400, 400);
  PenUp();
  AddLineXY(0, 0);
  RewindJob();
  EXPECT_EQ(Pass2D(), "0:10000,10000,0 0:10000,10000,0u 0:10000,10000,0u");
  SetParameter(param::PA00, 1);
  RewindJob();
  EXPECT_EQ(Pass2D(), "0:10000,10000,0 0:10000,10000,0u 0:-1,-1,0u");
}

TEST_F(JobStreamTest, AFinalReturnToTheOriginTakesNoSpeedsAsCoordinates) {
  SelectTool(1);
  PenDown();
  AddMoveXYZ(400, 400, 40);
  PenUp();
  AddSpindleSpeed(12000);
  AddSpeeds(20, 20, 5);  // speeds, no coordinates
  AddMoveXYZ(0, 0, 0);
  RewindJob();
  EXPECT_EQ(Pass2D(), "1:10000,10000,1000 1:10000,10000,1000u 3:12000,0,0 2:20000,20000,5000 1:10000,10000,1000u");
}

TEST_F(JobStreamTest, APenUpMoveToTheOriginIsZOnlyWithPA00) {
  SetParameter(param::PA00, 1);
  SetParameter(param::UZ, -2000);
  SelectTool(1);
  AddMoveXYZ(0, 0, 40);  // 1 mm above the zero point
  AddMoveXYZ(40, 40, 0);
  RewindJob();
  EXPECT_EQ(Pass2D(), "1:-1,-1,-1000u 1:1000,1000,-2000u");
}

// Each element whose path starts where no delivered move took the machine,
// "x,y@start x,start y".
std::string UndeliveredStarts() {
  std::string text;
  TStreamElement e{};
  int32_t start[2] = {};
  while (NextJobElement(e)) {
    if (!UndeliveredPathStart(start[0], start[1])) continue;
    text += (text.empty() ? "" : " ") + std::to_string(e.x) + "," + std::to_string(e.y) + "@" +
            std::to_string(start[0]) + "," + std::to_string(start[1]);
  }
  return text;
}

// The job's first path starts at the start position without a plunge point;
// with tool 2 switched off, its pen-up move to tool 3's path is left out.
// Both paths name their start; a path after a delivered move does not.
TEST_F(JobStreamTest, APathNoDeliveredMoveLeadsToNamesItsStart) {
  SelectTool(1);
  PenDown();
  AddLineXY(40, 0);
  PenUp();
  AddLineXY(80, 0);
  PenDown();
  AddLineXY(80, 40);
  SelectTool(2);
  PenDown();
  AddLineXY(120, 40);
  PenUp();
  AddLineXY(160, 0);
  SelectTool(3);
  PenDown();
  AddLineXY(200, 0);
  RewindJob();
  EXPECT_EQ(UndeliveredStarts(), "1000,0@0,0");
  SetParameter(param::WA1 + 1, 0);
  RewindJob();
  EXPECT_EQ(UndeliveredStarts(), "1000,0@0,0 4000,0@4000,0");
  // A pen-up move to the origin that PA00 makes Z-only moves nothing: the
  // path starts where the switched-off tool's cut ended.
  SetParameter(param::PA00, 1);
  JobListTail(kMainList)->prev->prev->value1 = 0.0;  // tool 2's pen-up move
  JobListTail(kMainList)->prev->prev->value2 = 0.0;
  RewindJob();
  EXPECT_EQ(UndeliveredStarts(), "1000,0@0,0 4000,0@3000,1000");
}

TEST_F(JobStreamTest, BookmarkGoesBackToTheElementBeforeTheCurrent) {
  for (int i = 1; i <= 4; ++i) AddDwell(i);
  RewindJob();
  TStreamElement e{};
  NextJobElement(e);
  NextJobElement(e);
  NextJobElement(e);  // dwell 3 current, dwell 2 before it
  EXPECT_EQ(MarkJobElement(1), 1);
  EXPECT_EQ(MarkJobElement(3), 1);
  NextJobElement(e);
  EXPECT_EQ(MarkJobElement(2), 2);
  ASSERT_TRUE(NextJobElement(e));
  EXPECT_EQ(e.x, 2);
  EXPECT_EQ(MarkJobElement(0), 0);
  EXPECT_EQ(MarkJobElement(3), 0);
}

TEST_F(JobStreamTest, CopiesAreSpacedByTheCopyDistance) {
  SetParameter(param::NUDIFFX, 50000);
  SetParameter(param::NUDIFFY, -20000);
  LoadJob(WriteFile("copies.plt", ReadFile(torvik_test::TestData("fixtures/copies.plt"))));
  ASSERT_EQ(host_.fits, 1);
  LoadConvertStep();  // the watch computes the origin
  RewindJob();
  std::string text;
  for (const auto& [copyX, copyY] : {std::pair{0, 0}, {1, 0}, {0, 1}, {2, 3}}) {
    gCopyIndexX = copyX;
    gCopyIndexY = copyY;
    text += "copy " + std::to_string(copyX) + "," + std::to_string(copyY) + ":";
    TStreamElement e{};
    while (NextJobElement(e)) text += " " + Format(e, false) + "/t" + std::to_string(e.tool) + "/l" + std::to_string(e.line);
    text += "\n";
  }
  EXPECT_GOLDEN(torvik_test::TestData("golden/copies.txt"), text);
}

TEST_F(JobStreamTest, TheThreeDStreamWalksModesCallsAndOffsets) {
  SetParameter(param::MA, 3);
  SetParameter(param::UX, 1000);
  SetParameter(param::X4U, 7);
  SelectTool(1);
  PenDown();
  AddAxisMove(100, 200, -50, 0, 7);
  AddCoordinateMode(0);
  AddAxisMove(0, 0, -10, 0, 4);  // relative, Z only
  AddSubprogramCall(4);          // empty: passed over
  AddSubprogramCall(2);
  AddAxisMove(5, 0, 0, 90, 9);
  BeginSubprogram(2);
  AddAxisMove(1, 1, 0, 0, 3);
  AddSubprogramCall(2);  // calls itself: refused
  BeginSubprogram(0);
  AddZeroPointOffset(500, 600, 0, 0, 1, true);
  AddZeroPointOffset(0, 0, 0, 0, 1, false);
  AddAxisMove(0, 0, 0, 0, 1);
  ResetJobWalk();
  RewindJob();
  EXPECT_EQ(Pass3D(),
            "1:1100,200,-50,7 7:0,0,0,0 1:1100,200,-60,7 1:1101,201,-60,7 "
            "1:1106,201,-60,97 14:500,0,0,0 15:0,0,0,0 1:1606,801,-60,97");
}

TEST_F(JobStreamTest, ElementsOfASwitchedOffToolStillTakeEffect) {
  SetParameter(param::MA, 3);
  SelectTool(2);
  AddZeroPointOffset(300, 0, 0, 0, 3, true);
  AddZeroPointOffset(0, 0, 0, 0, 3, false);
  SelectTool(2);
  PenDown();
  AddCoordinateMode(0);
  AddAxisMove(10, 0, 0, 0, 1);
  SelectTool(1);
  AddAxisMove(10, 0, 0, 0, 1);
  SetParameter(param::WA1 + 1, 0);
  ResetJobWalk();
  RewindJob();
  // The mode element and the relative move of tool 2 are not delivered, but
  // they switch to relative mode and move the walk.
  EXPECT_EQ(Pass3D(), "14:300,0,0,0 15:0,0,0,0 1:320,0,0,0u");
}

TEST_F(JobStreamTest, ZeroPointOffsetsMoveZAndTheFourthAxisToo) {
  SetParameter(param::MA, 3);
  SetParameter(param::UX, 1000);
  SetParameter(param::UY, 2000);
  SetParameter(param::UZ, -2000);
  SetParameter(param::X4U, 7);
  SelectTool(1);
  PenDown();
  AddZeroPointOffset(500, 600, 700, 30, 1, true);      // G10 for G54
  AddZeroPointOffset(-500, -600, -700, -30, 2, true);  // G10 for G55
  AddZeroPointOffset(0, 0, 0, 0, 2, false);            // G55
  AddAxisMove(100, 200, -50, 5, 15);
  AddZeroPointOffset(0, 0, 0, 0, 1, false);  // G54
  AddAxisMove(100, 200, -50, 5, 15);
  ResetJobWalk();
  RewindJob();
  EXPECT_EQ(Pass3D(), "14:500,0,0,0 14:-500,0,0,0 15:0,0,0,0 1:600,1600,-2750,-18 15:0,0,0,0 1:1600,2800,-1350,42");
}

// Before a DIN/NCP job the walk starts where the machine stands in absolute
// mode, and at the zero point in relative mode.
TEST_F(JobStreamTest, TheStartPositionOfThe3DStream) {
  SetParameter(param::MA, 3);
  SetParameter(param::UX, 10000);
  SetParameter(param::UY, 20000);
  const int32_t machine[4] = {13000, 24000, 500, 90};
  std::copy(machine, machine + 4, gMachinePos);
  for (const bool relative : {false, true}) {
    StartConversion();
    SelectTool(1);
    PenDown();
    if (relative) AddCoordinateMode(0);
    AddAxisMove(0, 0, -100, 0, 4);  // Z only: X, Y and the fourth axis stay where the walk is
    RewindJob();
    ComputeStartPosition();
    EXPECT_EQ(Pass3D(), relative ? "7:0,0,0,0 1:10000,20000,-100,0" : "1:13000,24000,-100,90") << relative;
  }
}

// NP places a corner, an edge's middle or the centre of the job on the zero point.
TEST_F(JobStreamTest, TheJobOriginByNP) {
  SetParameter(param::UX, 10000);
  SelectTool(1);
  PenDown();
  AddLineXY(400, 0);  // the job spans 0..400 x 0..200 (10 x 5 mm)
  AddLineXY(400, 200);
  const char* const firstElement[] = {"0:20000,0,0",  "0:20000,0,0", "0:15000,-2500,0",
                                      "0:10000,0,0",  "0:10000,-2500,0", "0:20000,-5000,0"};
  for (int32_t np = 0; np <= 5; ++np) {
    SetParameter(param::NP, np);
    ComputeJobOrigin();
    RewindJob();
    EXPECT_EQ(Pass2D().substr(0, Pass2D().find(' ')), firstElement[np]) << np;
  }
}

// G28 lifts the pen where it is (an element without axes, pen up) and
// moves nothing: its axis words are no target.
TEST_F(JobStreamTest, G28LiftsThePenAndMovesNothing) {
  InstallJob();
  SetParameter(param::SP, dfDinIso);
  LoadText("G90 G1 X10 Y10 Z-1 F100\nG28 X0 Y0\nG1 X20 Y20\n", "job.nc");
  RewindJob();
  std::string moves;
  TStreamElement e{};
  while (NextJobElement3D(e)) {
    if (e.type == etMoveXY || e.type == etAxisMove || e.type == etNoAxes) moves += Format(e, false) + " ";
  }
  // The lift at the G28 line, the plunge of the next G1 at the same point.
  EXPECT_EQ(moves, "1:10000,10000,-1000 13:10000,10000,-1000u 13:10000,10000,-1000 1:20000,20000,-1000 ");
}

}  // namespace
