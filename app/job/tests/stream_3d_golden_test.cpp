// Golden transcripts of the 3-D stream, the DIN/NCP stream and the
// tangential knife against the simulated controller.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/base/param_table.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/seams/main_view.h"
#include "job/model/data_format.h"
#include "job/load/format_detection.h"
#include "job/load/job_loader.h"
#include "job/model/element_builder.h"
#include "job/runner/job_runner.h"
#include "job/tests/macro_fixture.h"
#include "support/golden_file.h"
#include "support/test_data.h"

namespace {

constexpr int32_t kAxesXYZU = 15;

using StreamGoldenTest = MacroTest;

TEST_F(StreamGoldenTest, ThreeDimensionalJob) {
  ConnectReferenced();
  LoadBuiltJob(dfMultiCam3D, [] {
    SelectTool(1);
    PenUp();
    AddMoveXYZ(0, 0, -5);
    PenDown();
    AddMoveXYZ(0, 0, 1);       // down from above the surface
    AddMoveXYZ(10, 0, 1);
    AddMoveXYZ(10, 10, 2);     // deeper while moving
    AddSpeeds(5, 5, 2);        // new rapid speeds
    AddMoveXYZ(20, 10, 2);
    PenUp();
    AddMoveXYZ(0, 0, -5);
  });
  DefineMacro(3, {{42, 500, 0, 0}});  // the job's Y offset
  StartJob();
  ASSERT_TRUE(RunUntilJobEnds());
  EXPECT_GOLDEN(torvik_test::TestData("golden/job_3d.txt"), sim_->Transcript());
  EXPECT_EQ(gMacroOffset[1], 500);
}

TEST_F(StreamGoldenTest, DinJobWithOutputsHaltAndArcs) {
  ConnectReferenced();
  SetDialogEnabled("wartenaufstart", true);
  LoadBuiltJob(dfDinIso, [] {
    SelectTool(1);
    AddOutputSwitch(1);    // spindle bit and its start time
    AddOutputSwitch(100);  // "Q100,1"
    AddProgramHalt();      // the start input twice
    AddDwell(40000);       // allowed in this stream
    PenUp();
    AddAxisMove(10, 10, 0, 0, kAxesXYZ);
    PenDown();
    AddAxisMove(10, 10, 2, 0, kAxesXYZ);
    AddAxisMove(20, 10, 2, 0, kAxesXYZ);
    AddArcBlock(-1, 25, 4, 90, true);  // Y/Z plane
    AddAxisMove(20, 15, 3, 0, kAxesXYZ);
    AddArcBlock(0, 0, 0, 0, false);
    PenUp();
    AddAxisMove(0, 0, 0, 0, kAxesXYZ);
  });
  StartJob();
  for (int32_t elapsed = 0; elapsed < 120000 && JobRunning(); elapsed += 5) JobStep();
  ASSERT_FALSE(JobRunning());
  EXPECT_GOLDEN(torvik_test::TestData("golden/job_din.txt"), sim_->Transcript());
  EXPECT_EQ(sim_->CountLines("I-255"), 2);  // the halt's pair, twice
  EXPECT_EQ(sim_->CountLines("Q100,1"), 1);
  EXPECT_EQ(sim_->CountLines("K21,y"), 1);
}

TEST_F(StreamGoldenTest, DinJobWithTheFourthAxis) {
  ConnectReferenced();
  gHas4thAxis = 1;
  LoadBuiltJob(dfDinIso, [] {
    SelectTool(1);
    PenUp();
    AddAxisMove(5, 0, 0, 90, kAxesXYZU);  // the fourth axis leads
    PenDown();
    AddAxisMove(5, 0, 0, 90, kAxesXYZU);   // nothing changes: no axes
    AddAxisMove(5, 0, 3, 180, kAxesXYZU);  // Z and the fourth axis: "V9"
    AddAxisMove(8, 2, 1, 200, kAxesXYZU);
    PenUp();
    AddAxisMove(5, 0, 1, 200, kAxesXYZU);  // nothing moves but X
  });
  StartJob();
  ASSERT_TRUE(RunUntilJobEnds());
  EXPECT_GOLDEN(torvik_test::TestData("golden/job_din_4th_axis.txt"), sim_->Transcript());
}

// A CAM program in millimetres with feeds in mm/min, read as the loader
// reads a file (its format detected from the text).
class DinFeedGoldenTest : public StreamGoldenTest {
 protected:
  void LoadProgram(const std::string& name, const std::string& text) {
    const std::string path = programDir_ + name;
    std::ofstream(path, std::ios::binary) << text;
    gJobFile = path;
    DetectFileFormat();
    StateStackOp(soSet, psFileLoaded);
    gLoadSubState = 0;
    LoadConvertStep();
    LoadConvertStep();
  }
};

// The first job of a session: no tool is known yet as the first F word
// comes, and the program changes the tool after its feed. Each cut runs at
// the feed stated before it: "G21,2500" before the plunge of tool 1, F600
// carried over to tool 2 before its first cut and to tool 3 before its arc,
// and F300, stated for tool 3, to tool 1 when it cuts again and to tool 10.
TEST_F(DinFeedGoldenTest, EveryCutRunsAtTheFeedStatedBeforeIt) {
  ConnectReferenced();
  SetParameter(param::EINH, 1);  // mm and mm/min
  ASSERT_EQ(GetDisplayedTool(), 0);
  LoadProgram("pocket.ngc",
              "G21 G90\n"
              "G0 Z5\n"
              "G0 X10 Y10\n"
              "G1 Z-1 F150\n"
              "G1 X20 F600\n"
              "G0 Z5\n"
              "T2 M6\n"
              "G0 X30\n"
              "G1 Z-1\n"
              "G1 X40\n"
              "G0 Z5\n"
              "T3 M6\n"
              "G0 X50 Y10\n"
              "G0 Z-1\n"
              "G2 X60 Y20 I10 J0\n"
              "G1 X70 F300\n"
              "G0 Z5\n"
              "T1 M6\n"
              "G0 X80\n"
              "G1 Z-1\n"
              "G1 X90\n"
              "G0 Z5\n"
              "T10 M6\n"
              "G0 X95\n"
              "G1 Z-1\n"
              "G0 Z5\n"
              "M30\n");
  ASSERT_EQ(Param(param::SP), dfDinIso);
  StartJob();
  ASSERT_TRUE(RunUntilJobEnds());
  EXPECT_GOLDEN(torvik_test::TestData("golden/job_din_feeds.txt"), sim_->Transcript());
}

// A resumed ISEL NCP job on mm/min: the approach sends the feed that was in
// effect at the resume point, in um/s as the program states it, once; the
// cut after it runs at it without sending it again.
TEST_F(DinFeedGoldenTest, AResumedJobRunsAtTheFeedOfItsResumePoint) {
  ConnectReferenced();
  SetParameter(param::EINH, 1);
  SetParameter(param::RESUME, 1);
  LoadProgram("cuts.ncp",
              "IMF_PBL_V10\nVEL 5000\nMOVEABS X10000 Y0\nMOVEABS X10000 Y10000\nMOVEABS X0 Y10000\n"
              "MOVEABS X0 Y0\nMOVEABS X10000 Y0\nPROGEND\n");
  sim_->jobLinesPerTick = 1;
  StartJob();
  for (int32_t elapsed = 0; elapsed < 60000 && sim_->elementCounter < 4; elapsed += 5) JobStep();
  ASSERT_GE(sim_->elementCounter, 4);
  CancelJob();
  ASSERT_TRUE(RunUntilJobEnds());
  ASSERT_GT(gJobResumeElement, 0);
  sim_->ClearLog();
  StartJob();
  ASSERT_TRUE(RunUntilState(80));
  RequestJobResume();
  ASSERT_TRUE(RunUntilJobEnds());
  EXPECT_EQ(sim_->CountLines("G21,"), 1) << sim_->Transcript();
  EXPECT_EQ(sim_->CountLines("G21,5000"), 1) << sim_->Transcript();
}

// A feed by the program's format and the display unit: a DIN/ISO F word is in
// the display unit (EINH 0 mm/s, 1 mm/min, 2 inch/min); an ISEL NCP program's
// VEL is in um/s whatever the display unit.
TEST_F(DinFeedGoldenTest, AFeedIsReadInTheUnitOfItsFormat) {
  struct Case {
    const char* name;
    int32_t einh;
    const char* file;
    const char* text;
    const char* feedLine;
  } const cases[] = {
      {"DIN mm/s", 0, "a.ngc", "G90\nG1 X10 F2.5\nM30\n", "G21,2500"},
      {"DIN mm/min", 1, "a.ngc", "G90\nG1 X10 F150\nM30\n", "G21,2500"},
      {"DIN inch/min", 2, "a.ngc", "G90\nG1 X10 F10\nM30\n", "G21,4233"},
      {"NCP, mm/s", 0, "a.ncp", "IMF_PBL_V10\nVEL 2500\nMOVEABS X10000 Y0\nPROGEND\n", "G21,2500"},
      {"NCP, mm/min", 1, "a.ncp", "IMF_PBL_V10\nVEL 2500\nMOVEABS X10000 Y0\nPROGEND\n", "G21,2500"},
      {"NCP, inch/min", 2, "a.ncp", "IMF_PBL_V10\nVEL 2500\nMOVEABS X10000 Y0\nPROGEND\n", "G21,2500"},
  };
  ConnectReferenced();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetParameter(param::EINH, c.einh);
    LoadProgram(c.file, c.text);
    sim_->ClearLog();
    StartJob();
    ASSERT_TRUE(RunUntilJobEnds());
    EXPECT_EQ(sim_->CountLines(c.feedLine), 1) << sim_->Transcript();
    EXPECT_EQ(sim_->CountLines("G21,"), 1) << sim_->Transcript();
  }
}

class KnifeGoldenTest : public MacroTest {
 protected:
  void SetUpKnife() { ConnectWithKnife(); }
};

// A square corner (90 degrees: lift and turn), a diagonal (45: turn in the
// material) and a slight bend (small: the turn spreads over the move).
constexpr char kKnifePath[] = "IN;SP1;PU0,0;PD400,0;PD400,400;PD800,800;PD1600,1500;PU0,0;SP0;";

TEST_F(KnifeGoldenTest, TangentialKnifeJob) {
  SetUpKnife();
  LoadHpgl(kKnifePath);
  StartJob();
  ASSERT_TRUE(RunUntilJobEnds());
  EXPECT_GOLDEN(torvik_test::TestData("golden/job_knife.txt"), sim_->Transcript());
}

TEST_F(KnifeGoldenTest, LargeTurnsRunThePenSequence) {
  SetUpKnife();
  SetParameter(param::AUSHEBPUPD, 1);
  LoadHpgl(kKnifePath);
  StartJob();
  ASSERT_TRUE(RunUntilJobEnds());
  EXPECT_GOLDEN(torvik_test::TestData("golden/job_knife_lift.txt"), sim_->Transcript());
  // The corner lifts the knife to the safe height and lowers it again.
  EXPECT_EQ(sim_->CountLines("C10"), 3);
}

}  // namespace
