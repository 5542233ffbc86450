// Golden transcripts of the 3-D stream, the DIN/NCP stream and the
// tangential knife against the simulated controller.
#include <gtest/gtest.h>

#include <vector>
#include <string>

#include "core/base/param_table.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/seams/main_view.h"
#include "job/model/data_format.h"
#include "job/load/job_loader.h"
#include "job/model/element_builder.h"
#include "job/runner/job_runner.h"
#include "job/tests/job_file.h"
#include "job/tests/macro_fixture.h"
#include "job/tests/sent_lines.h"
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

// A program read as the loader reads a file (its format detected from the text).
class ProgramFileTest : public StreamGoldenTest {
 protected:
  void LoadProgram(const std::string& name, const std::string& text) { LoadJobFile(programDir_ + name, text); }
};

// A CAM program in millimetres with feeds in mm/min.
using DinFeedGoldenTest = ProgramFileTest;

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
// the display unit (EINH 0 mm/s, 1 mm/min, 2 inch/min), under G20 in inches
// per the display unit's time base (inch/s, inch/min, inch/min), under the
// dialect's own G70 in the display unit still; an ISEL NCP program's VEL is
// in um/s whatever the display unit. The feed lines the job sends, in their
// order.
TEST_F(DinFeedGoldenTest, AFeedIsReadInTheUnitOfItsFormat) {
  struct Case {
    const char* name;
    int32_t einh;
    const char* file;
    const char* text;
    std::vector<std::string> feedLines;
  } const cases[] = {
      {"DIN mm/s", 0, "a.ngc", "G90\nG1 X10 F2.5\nM30\n", {"G21,2500"}},
      {"DIN mm/min", 1, "a.ngc", "G90\nG1 X10 F150\nM30\n", {"G21,2500"}},
      {"DIN inch/min", 2, "a.ngc", "G90\nG1 X10 F10\nM30\n", {"G21,4233"}},
      {"G21 mm/min", 1, "a.ngc", "G21 G90\nG1 X10 F150\nM30\n", {"G21,2500"}},
      {"G20 inch/s", 0, "a.ngc", "G20 G90\nG1 X1 F0.1\nM30\n", {"G21,2540"}},
      {"G20 inch/min", 1, "a.ngc", "G20 G90\nG1 Z-0.04 F6\nG1 X2 F12\nM30\n", {"G21,2540", "G21,5080"}},
      {"G20 under inch/min", 2, "a.ngc", "G20 G90\nG1 X1 F6\nM30\n", {"G21,2540"}},
      {"G70 mm/min", 1, "a.ngc", "G70 G90\nG1 X1 F6\nM30\n", {"G21,100"}},
      {"G70 after G20", 1, "a.ngc", "G20 G90\nG1 X1 F6\nG70\nG1 X2 F6\nM30\n", {"G21,2540", "G21,100"}},
      {"G20, then G21", 1, "a.ngc", "G20 G90\nG1 X1 F12\nG21\nG1 X50 F150\nM30\n", {"G21,5080", "G21,2500"}},
      {"G20 and G21 in one line", 1, "a.ngc", "G20 G21 G90\nG1 X10 F150\nM30\n", {"G21,2500"}},
      {"G20, F alone", 1, "a.ngc", "G20 G90\nF12\nG1 X1\nM30\n", {"G21,5080"}},
      {"G20 G91", 1, "a.ngc", "G20 G91\nG1 X1 F12\nG1 Y1\nM30\n", {"G21,5080"}},
      {"G20 arcs", 1, "a.ngc", "G20 G90\nG1 X1 F6\nG2 X2 Y0 I0.5 J0 F18\nG3 X3 Y0 R0.5 F12\nM30\n",
       {"G21,2540", "G21,7620", "G21,5080"}},
      {"G20 program start", 1, "a.ngc", "G20 G90\nG1 X1 F12\n%\nG1 X50 F150\nM30\n", {"G21,5080", "G21,2500"}},
      {"NCP, mm/s", 0, "a.ncp", "IMF_PBL_V10\nVEL 2500\nMOVEABS X10000 Y0\nPROGEND\n", {"G21,2500"}},
      {"NCP, mm/min", 1, "a.ncp", "IMF_PBL_V10\nVEL 2500\nMOVEABS X10000 Y0\nPROGEND\n", {"G21,2500"}},
      {"NCP, inch/min", 2, "a.ncp", "IMF_PBL_V10\nVEL 2500\nMOVEABS X10000 Y0\nPROGEND\n", {"G21,2500"}},
  };
  ConnectReferenced();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetParameter(param::EINH, c.einh);
    LoadProgram(c.file, c.text);
    sim_->ClearLog();
    StartJob();
    ASSERT_TRUE(RunUntilJobEnds());
    std::vector<std::string> feedLines;
    for (const std::string& line : sim_->Lines()) {
      if (line.starts_with("G21,")) feedLines.push_back(line);
    }
    EXPECT_EQ(feedLines, c.feedLines) << sim_->Transcript();
  }
}

// An inch program's lengths were inches before its feeds were: G20 with
// G91, with arcs of centre and radius words, and a switch to G21 move the
// machine where the same program in millimetres does.
TEST_F(DinFeedGoldenTest, AnInchProgramMovesWhereItsMillimetreTwinDoes) {
  struct Twin {
    const char* name;
    const char* inch;
    const char* mm;
  } const twins[] = {
      {"G91", "G20 G91\nG1 X1 Y0.5 F12\nG1 X-0.25\nM30\n", "G21 G91\nG1 X25.4 Y12.7 F304.8\nG1 X-6.35\nM30\n"},
      {"arcs", "G20 G90\nG1 X1 F6\nG2 X2 Y0 I0.5 J0 F12\nG3 X3 Y0 R0.5\nM30\n",
       "G21 G90\nG1 X25.4 F152.4\nG2 X50.8 Y0 I12.7 J0 F304.8\nG3 X76.2 Y0 R12.7\nM30\n"},
      {"G21 mid-way", "G20 G90\nG1 X1 F12\nG21\nG1 X50 F150\nM30\n",
       "G21 G90\nG1 X25.4 F304.8\nG1 X50 F150\nM30\n"},
  };
  for (const Twin& twin : twins) {
    SCOPED_TRACE(twin.name);
    // Each after a job that ended where the twins end (the first job of a
    // session starts from a place it knows): inch, millimetres, inch.
    std::string sent[3];
    for (int i = 0; i < 3; ++i) {
      ConnectReferenced();
      SetParameter(param::EINH, 1);
      LoadProgram("twin.ngc", i == 1 ? twin.mm : twin.inch);
      sim_->ClearLog();
      StartJob();
      ASSERT_TRUE(RunUntilJobEnds());
      for (const std::string& line : sim_->Lines()) sent[i] += line + "\n";
    }
    EXPECT_EQ(sent[2], sent[1]);
  }
}

// MultiCAM files on the 3-D stream, whose moves take their speeds from rows
// the stream sets as it goes: 41 for the rapid moves, the tool's working row
// t + 20 for its cuts and arcs. Rapid speeds of 15 mm/s on every axis, the
// maxima above them; the tools' feeds 1 and 2 mm/s; a tool change goes on
// without waiting.
class MultiCamFeedTest : public ProgramFileTest {
 protected:
  // Connects to a referenced controller and sets the speeds.
  void ConnectWithSpeeds() {
    ConnectReferenced();
    for (int32_t axis = 0; axis < 3; ++axis) {
      SetParameter(param::GEX + axis, 15000);
      SetParameter(param::GMX + axis, 20000);
    }
    SetParameter(param::WV1, 1000);
    SetParameter(param::WV1 + 1, 2000);
    SetParameter(param::WW, 3);
  }
  void RunProgram(const std::string& name, const std::string& text) {
    LoadProgram(name, text);
    StartJob();
    ASSERT_TRUE(RunUntilJobEnds());
  }
  // The speeds the rows held as the controller took the arc lines ("K"), or
  // the lines of one row.
  std::vector<int32_t> ArcSpeeds() const { return Speeds([](const std::string& line, int32_t) { return line[0] == 'K'; }); }
  std::vector<int32_t> RowSpeeds(int32_t row) const {
    return Speeds([row](const std::string&, int32_t r) { return r == row; });
  }

 private:
  template <typename Which>
  std::vector<int32_t> Speeds(Which which) const {
    std::vector<int32_t> speeds;
    for (const TRowMove& move : MovesWithTheirRowSpeed(sim_->Lines())) {
      if (which(sim_->Lines()[move.index], move.row)) speeds.push_back(move.speed);
    }
    return speeds;
  }
};

// The speed stated (15 mm/s, the same as the rapid moves') reaches every row
// before its first move: the first rapid of the job, the arc after a rapid
// and the arc of the tool changed to.
TEST_F(MultiCamFeedTest, EveryRapidAndArcRunsAtTheSpeedStated) {
  ConnectWithSpeeds();
  RunProgram("arcs.plt", "IN;SP1;ZU5;ZD2;SF15;PU400,0;CI100;PU;SP2;PU1200,0;CI100;PU;SP0;\n");
  ASSERT_EQ(Param(param::SP), dfMultiCam2D);
  EXPECT_GOLDEN(torvik_test::TestData("golden/job_multicam_feeds.txt"), sim_->Transcript());
  EXPECT_EQ(ArcSpeeds(), (std::vector<int32_t>{15000, 15000}));
  for (int32_t speed : RowSpeeds(41)) EXPECT_EQ(speed, 15000);
}

// A file that states no speed cuts its arcs at the tool's feed, as its
// straight cuts: never at the machine's rapid speeds, which stand in for the
// speeds a file would state; also after a job that stated one. Z's rapid
// speed below X's and Y's, as on most machines: each circle's plunge sends
// its own to row 41 before the arc.
TEST_F(MultiCamFeedTest, WithoutAStatedSpeedArcsRunAtTheirToolsFeed) {
  ConnectWithSpeeds();
  SetParameter(param::GEZ, 10000);
  RunProgram("stated.plt", "IN;SP1;ZU5;ZD2;SF15;PU400,0;CI100;PU;SP0;\n");
  sim_->ClearLog();
  RunProgram("arcs.plt", "IN;SP1;ZU5;ZD2;PU400,0;PD;PA800,0;CI100;PU;SP2;PU1200,0;CI100;PU;SP0;\n");
  EXPECT_GOLDEN(torvik_test::TestData("golden/job_multicam_tool_feeds.txt"), sim_->Transcript());
  EXPECT_EQ(ArcSpeeds(), (std::vector<int32_t>{1000, 2000}));
  EXPECT_EQ(sim_->CountLines("G21,15000") + sim_->CountLines("G22,15000"), 0);
}

// A file read while it runs (too large to read before the start, so the
// start does not walk it): its arc runs at the speed stated as well.
TEST_F(MultiCamFeedTest, ALargeFileReadWhileItRunsCutsItsArcsAtTheSpeedStated) {
  ConnectWithSpeeds();
  SetParameter(param::SKLF, 1);
  SetParameter(param::GUPD1, 100);
  SetParameter(param::GUPD2, 200);
  std::string text = "IN;SP1;ZU5;ZD2;SF15;PU400,0;CI100;PU;\n";
  for (int32_t k = 0; k < 4000; ++k) text += "PA" + std::to_string(400 + k % 7) + "," + std::to_string(k % 5) + ";\n";
  LoadProgram("large.plt", text + "SP0;\n");
  ASSERT_EQ(gLargeFileLevel, 2);
  StartJob();
  ASSERT_TRUE(RunUntilJobEnds());
  EXPECT_EQ(ArcSpeeds(), (std::vector<int32_t>{15000}));
}

// Cuts of one tool at different feeds (a diagonal one limited by the speed
// stated, 0.5 mm/s), and a cut back down from above the surface after the
// rapid down to it: each names its row where the row holds another speed,
// or the rapid's, and sends its feed where the row does not hold it.
TEST_F(MultiCamFeedTest, EveryCutNamesItsRowWhereTheLastLineRanOnAnother) {
  ConnectWithSpeeds();
  LoadBuiltJob(dfMultiCam3D, [] {
    SelectTool(1);
    AddSpeeds(0.5, 0.5, 0.5);
    PenUp();
    AddMoveXYZ(0, 0, -5);
    PenDown();
    AddMoveXYZ(0, 0, 1);
    AddMoveXYZ(16, 16, 1);  // diagonal
    AddMoveXYZ(32, 16, 1);
    AddMoveXYZ(32, 16, -3);  // up above the surface, cutting
    AddMoveXYZ(40, 16, 1);   // down again
    PenUp();
    AddMoveXYZ(0, 0, -5);
  });
  StartJob();
  ASSERT_TRUE(RunUntilJobEnds());
  EXPECT_GOLDEN(torvik_test::TestData("golden/job_3d_cut_rows.txt"), sim_->Transcript());
  for (const TRowMove& move : MovesWithTheirRowSpeed(sim_->Lines())) {
    const std::string& line = sim_->Lines()[move.index];
    if (line[0] == 'x' || line[0] == 'X') {
      EXPECT_EQ(move.row, 21) << line;
    }
  }
  EXPECT_EQ(sim_->CountLines("G21,500"), 1);
}

// A resumed job: the approach sends the speed stated before the resume
// point to the tool's row, the arc after it runs there, and the rapid moves
// send their own speed to row 41, which the set-up left at another.
TEST_F(MultiCamFeedTest, AResumedJobRunsItsRapidsAndArcsAtTheSpeedStated) {
  ConnectWithSpeeds();
  SetParameter(param::RESUME, 1);
  LoadProgram("arcs.plt", "IN;SP1;ZU5;ZD2;SF15;PU400,0;CI100;PU1200,0;CI100;PU2000,0;CI100;PU;SP0;\n");
  sim_->jobLinesPerTick = 1;
  StartJob();
  for (int32_t elapsed = 0; elapsed < 60000 && sim_->elementCounter < 8; elapsed += 5) JobStep();
  ASSERT_GE(sim_->elementCounter, 8);
  CancelJob();
  ASSERT_TRUE(RunUntilJobEnds());
  ASSERT_EQ(gJobResumeElement, 8);
  sim_->ClearLog();
  StartJob();
  ASSERT_TRUE(RunUntilState(80));
  RequestJobResume();
  ASSERT_TRUE(RunUntilJobEnds());
  EXPECT_GOLDEN(torvik_test::TestData("golden/job_multicam_resume.txt"), sim_->Transcript());
  EXPECT_EQ(ArcSpeeds(), (std::vector<int32_t>{15000, 15000, 15000}));
  EXPECT_EQ(sim_->CountLines("G21,"), 1);
  EXPECT_EQ(sim_->CountLines("G41,15000"), 1);

  // The next job's set-up sends the tool's own speed again: a job of
  // another format cuts at it.
  const std::size_t first = sim_->Lines().size();
  RunProgram("line.plt", "IN;SP1;PU0,0;PD400,0;PU;SP0;\n");
  int32_t cuts = 0;
  for (const TRowMove& move : MovesWithTheirRowSpeed(sim_->Lines())) {
    if (move.index < first || move.row != 21) continue;
    ++cuts;
    EXPECT_EQ(move.speed, 1000) << sim_->Lines()[move.index];
  }
  EXPECT_GT(cuts, 0);
}

// The formats whose moves run at their tools' own speeds: every lowering,
// cut and lift runs on a row that holds its tool's speed, in the session's
// first job, after a tool change, after a MultiCAM job that set the tools'
// working rows to the speed it stated, and after a resume.
TEST_F(MultiCamFeedTest, TheOtherFormatsRunAtTheirToolsSpeeds) {
  struct Case {
    const char* file;
    const char* text;
  } const cases[] = {
      {"a.plt", "IN;SP1;PU0,0;PD400,0;PU;SP2;PU800,0;PD800,400;PD1200,400;PU;SP0;\n"},
      {"a.drl", "M48\nT1C0.8\nT2C1.0\n%\nT1\nX1000Y1000\nX2000Y1000\nT2\nX3000Y1000\nM30\n"},
      {"a.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n0 0 0 1 k\n10 20 m\n30 40 l\n"
                "0.5 0 0 0 k\n30 40 m\n60 40 l\n%%EOF\n"},
  };
  ConnectWithSpeeds();
  SetParameter(param::RESUME, 1);
  for (int32_t tool = 1; tool <= 2; ++tool) {
    SetParameter(param::WE1 + tool - 1, 1100 * tool);
    SetParameter(param::WAU1 + tool - 1, 1300 * tool);
  }
  // The speed the row of a tool's move must hold.
  const auto expected = [](int32_t row) {
    if (row <= 20) return Param(param::WE1 + row - 11);
    if (row <= 30) return Param(param::WV1 + row - 21);
    return Param(param::WAU1 + row - 31);
  };
  const auto expectToolSpeedsFrom = [&](std::size_t first, const char* when) {
    SCOPED_TRACE(when);
    int32_t moves = 0;
    for (const TRowMove& move : MovesWithTheirRowSpeed(sim_->Lines())) {
      if (move.index < first) continue;
      ++moves;
      EXPECT_EQ(move.speed, expected(move.row)) << sim_->Lines()[move.index];
    }
    EXPECT_GT(moves, 0);
  };
  // Each tool's arc right after its cut, at the speed stated.
  const char* const multiCam =
      "IN;SP1;ZU5;ZD2;SF15;PU400,0;PD;PA800,0;AA800,400,90;PU;SP2;PU1200,0;PD;PA1600,0;AA1600,400,90;PU;SP0;\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::size_t first = sim_->Lines().size();
    RunProgram(c.file, c.text);
    expectToolSpeedsFrom(first, "its first job");
    RunProgram("arcs.plt", multiCam);
    first = sim_->Lines().size();
    RunProgram(c.file, c.text);
    expectToolSpeedsFrom(first, "after a MultiCAM job");

    LoadProgram(c.file, c.text);
    sim_->jobLinesPerTick = 1;
    StartJob();
    for (int32_t elapsed = 0; elapsed < 60000 && sim_->elementCounter < 3; elapsed += 5) JobStep();
    CancelJob();
    ASSERT_TRUE(RunUntilJobEnds());
    ASSERT_GT(gJobResumeElement, 0);
    sim_->jobLinesPerTick = 4;
    first = sim_->Lines().size();
    StartJob();
    ASSERT_TRUE(RunUntilState(80));
    RequestJobResume();
    ASSERT_TRUE(RunUntilJobEnds());
    expectToolSpeedsFrom(first, "resumed");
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
