// Details of the element streams and the job set-up that no golden
// transcript shows: passes across tool changes, copies in Y, the DIN/ISO
// stream's rapid order, spindle and rotary feed, the knife's medium turn, the
// overrides, start-from back from the resume point, the set-up's start
// speeds and the probed zero point.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/link/controller_caps.h"
#include "job/model/data_format.h"
#include "job/model/element_builder.h"
#include "job/runner/job_runner.h"
#include "job/runner/job_terms.h"
#include "job/runner/macros/macro_executor.h"
#include "job/tests/macro_fixture.h"
#include "job/tests/sent_lines.h"

namespace {

using JobPinTest = MacroTest;

constexpr int32_t kAxesXYZU = 15;

// ---------------------------------------------------------------------------
// Passes across tool changes

// Three paths of tools 1, 2 and 3; each tool is selected after the pen-up
// move to its path, so the path's start is a move of the tool before.
constexpr char kThreePaths[] = "IN;SP1;PU0,0;PD0,400;PU800,800;SP2;PD1200,800;PU0,0;SP3;PD400,0;PU0,0;SP0;";

// Tools 1 and 2 cut every path twice, the second pass 0.5 mm deeper; tool 3
// once. A pass goes back to the move to its path's start, which names the
// tool before: it is not a change back to that tool (which would restart the
// passes for ever). Without changes (WW 0) every path is cut with the tool
// shown, with its passes. The walk counts the elements as the stream sends them.
TEST_F(JobPinTest, PassesCountPerPathAcrossToolChanges) {
  struct Case {
    int32_t ww;
    bool changer;
    std::vector<std::string> lowerings;
  };
  const std::vector<std::string> changing = {"V11,Z1000", "V11,Z1500", "V12,Z1000", "V12,Z1500", "V13,Z1000"};
  const Case cases[] = {
      {1, false, changing},
      {4, true, changing},
      {0, false, {"V11,Z1000", "V11,Z1500", "V11,Z1000", "V11,Z1500", "V11,Z1000", "V11,Z1500"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ww);
    ConnectReferenced();
    LoadHpgl(kThreePaths);
    SetParameter(param::WW, c.ww);
    for (int32_t tool : {1, 2}) {
      SetParameter(param::WPW1 + tool - 1, 1);
      SetParameter(param::WZK1 + tool - 1, 500);
    }
    gToolChangerPresent = c.changer ? 1 : 0;
    for (int32_t tool = 1; tool <= 3; ++tool) {
      SetParameter(param::WWX1 + tool - 1, 100000 + 10000 * tool);
      SetParameter(param::WWY1 + tool - 1, 150000);
    }
    SetDisplayedTool(0);
    StartJob();
    ASSERT_TRUE(RunUntilJobEndsClosingMessages(60000));
    std::vector<std::string> lowerings;
    for (const std::string& line : sim_->Lines()) {
      if (line.size() > 4 && line[0] == 'V' && line[1] == '1' && line[3] == ',' && line[4] == 'Z') lowerings.push_back(line);
    }
    EXPECT_EQ(lowerings, c.lowerings);
    EXPECT_EQ(CountStartingWith(sim_->Lines(), "E"), GetJobProgressTotal());
  }
}

// ---------------------------------------------------------------------------
// Copies in Y

// NUANZX 2 and NUANZY 3 cut six copies, the first row in X, then the next
// row NUDIFFY further in Y, in the 2-D and in the DIN/ISO stream.
TEST_F(JobPinTest, CopiesRunRowByRowInY) {
  // Copy (i, j) cuts NUDIFFX i and NUDIFFY j away from the first.
  auto cuts = [](int32_t x) {
    std::vector<std::string> lines;
    for (int32_t row = 0; row < 3; ++row) {
      for (int32_t column = 0; column < 2; ++column) {
        lines.push_back("V21,X" + std::to_string(x + 50000 * column) + ",Y" + std::to_string(30000 * row));
      }
    }
    return lines;
  };
  for (const bool din : {false, true}) {
    SCOPED_TRACE(din ? "DIN/ISO" : "HPGL");
    ConnectReferenced();
    if (din) {
      LoadBuiltJob(dfDinIso, [] {
        SelectTool(1);
        PenUp();
        AddAxisMove(0, 0, 0, 0, kAxesXYZ);
        PenDown();
        AddAxisMove(10000, 0, 0, 0, kAxesXYZ);
        PenUp();
        AddAxisMove(0, 0, 0, 0, kAxesXYZ);
      });
    } else {
      SetParameter(param::SP, dfHpgl);
      LoadHpgl("IN;SP1;PU0,0;PD400,0;PU0,0;");
    }
    SetParameter(param::NUANZX, 2);
    SetParameter(param::NUANZY, 3);
    SetParameter(param::NUDIFFX, 50000);
    SetParameter(param::NUDIFFY, 30000);
    StartJob();
    ASSERT_TRUE(RunUntilJobEnds());
    EXPECT_EQ(LinesStartingWith(sim_->Lines(), "V21,"), cuts(din ? 0 : 10000));  // DIN/ISO: from its leftmost cut
  }
}

// ---------------------------------------------------------------------------
// The DIN/ISO stream

// A DIN/ISO job: up from the cut to the next path, then down into it.
void BuildUpAcrossAndDown() {
  SelectTool(1);
  PenUp();
  AddAxisMove(0, 0, 0, 0, kAxesXYZ);
  PenDown();
  AddAxisMove(10000, 0, 2000, 0, kAxesXYZ);
  PenUp();
  AddAxisMove(20000, 5000, -3000, 0, kAxesXYZ);  // up and across
  AddAxisMove(30000, 5000, 1000, 0, kAxesXYZ);   // across and down
}

// NO3DATG0 splits a rapid with Z: up before the move in X and Y, down after
// it. (The job's X starts at its leftmost cut.)
TEST_F(JobPinTest, NoThreeAxisRapidsLiftBeforeAndLowerAfterTheMove) {
  struct Case {
    int32_t no3datg0;
    std::vector<std::string> rapids;  // after the cut
  };
  const Case cases[] = {
      {1, {"V3,Z-3000", "V1,X10000,Y5000", "V1,X20000,Y5000", "V3,Z1000"}},
      {0, {"V1,X10000,Y5000,Z-3000", "V1,X20000,Y5000,Z1000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.no3datg0);
    ConnectReferenced();
    SetParameter(param::NO3DATG0, c.no3datg0);
    LoadBuiltJob(dfDinIso, BuildUpAcrossAndDown);
    StartJob();
    ASSERT_TRUE(RunUntilJobEnds());
    const std::vector<std::string>& lines = sim_->Lines();
    const auto cut = std::find(lines.begin(), lines.end(), "V21,X0,Y0,Z2000");
    ASSERT_NE(cut, lines.end());
    std::vector<std::string> rapids;
    for (auto line = cut + 1; line != lines.end(); ++line) {
      if (line->starts_with("V1,") || line->starts_with("V2,") || line->starts_with("V3,")) rapids.push_back(*line);
    }
    rapids.resize(std::min(rapids.size(), c.rapids.size()));
    EXPECT_EQ(rapids, c.rapids);
  }
}

// A DIN/ISO program that leaves starting the spindle to the job's start but
// switches it off at its end (M5): the next copy starts it again before it cuts.
TEST_F(JobPinTest, EveryDinCopyStartsTheSpindleItsProgramSwitchedOff) {
  ConnectReferenced();
  LoadBuiltJob(dfDinIso, [] {
    SelectTool(1);
    PenUp();
    AddAxisMove(0, 0, 0, 0, kAxesXYZ);
    PenDown();
    AddAxisMove(10000, 0, 1000, 0, kAxesXYZ);
    PenUp();
    AddAxisMove(0, 0, 0, 0, kAxesXYZ);
    AddOutputSwitch(-1);
  });
  SetParameter(param::NUANZX, 2);
  SetParameter(param::NUDIFFX, 50000);
  StartJob();
  ASSERT_TRUE(RunUntilJobEnds());
  EXPECT_EQ(CountStartingWith(sim_->Lines(), "V21,"), 2);
  EXPECT_EQ(CutsWithTheSpindleOff(sim_->Lines()), std::vector<std::string>{});
}

struct TRotaryCase {
  int32_t x4prog;
  const char* row;
};

void PrintTo(const TRotaryCase& c, std::ostream* out) { *out << "X4PROG " << c.x4prog; }

class RotaryFeedTest : public JobPinTest, public ::testing::WithParamInterface<TRotaryCase> {};

// With the fourth axis as a rotary axis (ZAXDIS) and X4PROG 3 or 4 ("A" or
// "B"), a cut that turns it runs at the feed of the working radius ("G8",
// "V8"); other letters keep the tool's row.
TEST_P(RotaryFeedTest, TheFourthAxisLettersAAndBCutAtTheRotaryFeed) {
  const TRotaryCase& c = GetParam();
  ConnectReferenced();
  gHas4thAxis = 1;
  SetParameter(param::X4PROG, c.x4prog);
  SetParameter(param::ZAXDIS, 1);
  LoadBuiltJob(dfDinIso, [] {
    SelectTool(1);
    AddSpeeds(10, 10, 10);  // a feed: the rotary feed needs one
    PenUp();
    AddAxisMove(0, 0, 0, 0, kAxesXYZ);
    PenDown();
    AddAxisMove(5000, 0, 0, 90, kAxesXYZU);
    PenUp();
    AddAxisMove(0, 0, 0, 90, kAxesXYZU);
  });
  StartJob();
  ASSERT_TRUE(RunUntilJobEnds());
  const std::vector<std::string> cuts = LinesStartingWith(sim_->Lines(), c.row);
  ASSERT_EQ(cuts.size(), 1u);
  EXPECT_TRUE(cuts[0].ends_with(",X0,U90")) << cuts[0];  // the job's X starts at its cut
  EXPECT_EQ(CountStartingWith(sim_->Lines(), "G8,"), c.row[1] == '8' ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(FourthAxisLetters, RotaryFeedTest,
                         ::testing::Values(TRotaryCase{3, "V8,"}, TRotaryCase{4, "V8,"}, TRotaryCase{5, "V21,"},
                                           TRotaryCase{0, "V21,"}));

// ---------------------------------------------------------------------------
// The knife

// The knife goes down SCHNH above its depth and its first cut lowers it. A
// path that starts with a pen-down where the pen went up turns the knife
// nowhere at the pen-down; its first cut is then a medium turn (30 degrees),
// made in the material: the knife goes down before it cuts.
TEST_F(JobPinTest, AMediumTurnLowersALiftedKnifeBeforeItCuts) {
  ConnectWithKnife();
  LoadHpgl("IN;SP1;PU0,0;PD400,0;PU800,800;PD800,800;PD1200,1031;PU0,0;");
  StartJob();
  ASSERT_TRUE(RunUntilJobEnds());
  const std::vector<std::string>& lines = sim_->Lines();
  const auto cut = std::find(lines.begin(), lines.end(), "V21,X30000,Y25775");  // the medium turn's cut
  ASSERT_NE(cut, lines.end());
  ASSERT_GE(cut - lines.begin(), 2);
  EXPECT_TRUE((cut - 2)->starts_with("V7,U")) << *(cut - 2);
  EXPECT_EQ(*(cut - 1), "V3,z2000");
}

// ---------------------------------------------------------------------------
// Overrides, start-from, set-up speeds, the probed zero point

// Feed and spindle overrides move in steps of 5 within 10 and 200 %; 100 %
// goes to the controller as 0.
TEST_F(JobPinTest, OverridesStayWithin10And200PercentAnd100IsSentAs0) {
  struct Case {
    int32_t percent;
    int32_t request;
    const char* line;
    int32_t after;
  };
  const Case cases[] = {
      {195, 1, "@O200\r", 200}, {200, 1, "@O200\r", 200}, {95, 1, "@O0\r", 100},   {105, -1, "@O0\r", 100},
      {15, -1, "@O10\r", 10},   {10, -1, "@O10\r", 10},   {200, 2, "@C200\r", 200}, {95, 2, "@C0\r", 100},
      {10, -2, "@C10\r", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.percent) + " " + std::to_string(c.request));
    int32_t& override = c.request == 1 || c.request == -1 ? gFeedOverride : gSpindleOverride;
    override = c.percent;
    EXPECT_EQ(OverrideRequestLine(c.request), c.line);
    EXPECT_EQ(override, c.after);
  }
  gFeedOverride = gSpindleOverride = 100;
}

// Start-from back from the resume point, by percent (3) or by elements (4),
// stops at the beginning: the job starts from its first element.
TEST_F(JobPinTest, StartFromBackFromTheResumePointStopsAtTheBeginning) {
  for (const int32_t mode : {3, 4}) {
    SCOPED_TRACE(mode);
    ConnectReferenced();
    LoadHpgl(kTwoPaths);
    gJobResumeElement = 3;
    gJobStartMode = mode;
    gJobStartValue = mode == 3 ? 50 : 10;  // 5 or 10 elements back from 3
    StartJob();
    ASSERT_TRUE(RunUntilJobEnds());
    for (const std::string& line : LinesStartingWith(sim_->Lines(), "@N")) EXPECT_EQ(line.size() == 2 || line == "@N0", true) << line;
    EXPECT_EQ(CountStartingWith(sim_->Lines(), "E"), GetJobProgressTotal());
  }
}

// The start speeds "#G4".."#G6" are a fifth of the rapid speeds, at least 10.
TEST_F(JobPinTest, StartSpeedsAreAFifthOfTheRapidSpeedsAndAtLeast10) {
  ConnectReferenced();
  LoadHpgl(kTwoPaths);
  SetParameter(param::GEX, 40);
  SetParameter(param::GEY, 49);
  SetParameter(param::GEZ, 60);
  StartJob();
  ASSERT_TRUE(RunUntilJobEnds());
  const std::vector<std::string> speeds = LinesStartingWith(sim_->Lines(), "#G");
  for (const char* line : {"#G1,40", "#G4,10", "#G2,49", "#G5,10", "#G3,60", "#G6,12"}) {
    EXPECT_EQ(std::count(speeds.begin(), speeds.end(), line), 1) << line;
  }
}

// A probed Z zero point lies the probe block's thickness above the touch point
// (Z grows downwards): UZ = Z + SURBL.
TEST_F(JobPinTest, TheProbedZeroPointAddsTheBlockThickness) {
  ConnectReferenced();
  gProbeAvailable = 1;
  SetParameter(param::SURBL, 1500);
  DefineMacro(5, {{45, 0, 0, 0}});
  StartMacro(5);
  for (int32_t elapsed = 0; elapsed < 2000 && gMacroStep != 87; elapsed += 5) Step(5);
  ASSERT_EQ(gMacroStep, 87);
  sim_->positions[2] = -12000;
  sim_->SendEvent(6);  // touched
  for (int32_t elapsed = 0; elapsed < 2000 && gMacroStep != 90; elapsed += 5) Step(5);
  sim_->SendEvent(1);
  ASSERT_TRUE(RunUntilMacroEnds(2000));
  EXPECT_EQ(gParamTable[param::UZ].value, -10500);
}

}  // namespace
