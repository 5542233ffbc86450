// Zero points, park positions and surface-block probing in the manual mode:
// what each kind stores, the moves back in their safe order, and probing,
// as transcripts against the simulated controller.
#include <gtest/gtest.h>

#include <string>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/program/program_flags.h"
#include "modes/manual/manual.h"
#include "modes/manual/manual_state.h"
#include "modes/points/points.h"
#include "modes/tests/manual_fixture.h"
#include "support/golden_file.h"
#include "support/test_data.h"

namespace {

class PointsTest : public ManualTest {
 public:
  void SetUp() override {
    ManualTest::SetUp();
    SetParam(param::MBC, 0);  // no clamping to the machine table
    SetParam(param::TLIFT, 2000);
  }
  // Runs a point action to its end at rest.
  void RunToRest() { ASSERT_TRUE(RunUntilSubStep(6, 5000)); }
  // The three lines a move prepared, each ended by "|".
  static std::string PointLines() {
    const TManualMode& mode = ManualMode();
    std::string text;
    for (const char* line : {mode.line1, mode.line2, mode.line3}) {
      for (const char* c = line; *c != '\0'; ++c) {
        if (*c != '\r') text += *c;
      }
      text += "|";
    }
    return text;
  }
};

struct SetCase {
  int32_t kind;
  const char* stored;  // "NAME=value ..." after the kind
};

// Every kind at (1100, 2200, 3300, 440) with tool 3 shown; each starts from
// the same stored points.
TEST_F(PointsTest, EachSetPointKindStoresItsParameters) {
  const SetCase cases[] = {
      {spZeroPointXYZ, "UX=1100 UY=2200 UZ=3300 WLENR=3"},
      {spZeroPointXY, "UX=1100 UY=2200"},
      {spZeroPointX, "UX=1100"},
      {spZeroPointY, "UY=2200"},
      {spZeroPointZ, "UZ=3300 WLENR=3"},
      {spParkPosition, "PX=1100 PY=2200 PZ=3300"},
      {spToolDepth, "WT3=2300"},
      {spMaxDepth, "MZ=3300"},
      {spParkPositionXY, "PX=1100 PY=2200"},
      {spParkPositionZ, "PZ=3300"},
      {spZeroPoint4, "X4U=440"},
      {spParkPositionX, "PX=1100"},
      {spParkPositionY, "PY=2200"},
      {spAreaLowerLeft, "NX=1100 NY=2200 MX=11100 MY=12200"},
      {spAreaUpperRight, "MX=1100 MY=2200"},
  };
  const char* const names[] = {"UX", "UY", "UZ", "WLENR", "PX", "PY", "PZ", "WT3", "MZ", "X4U", "NX", "NY", "MX", "MY"};
  gHas4thAxis = 1;
  StartOnline();
  gDisplayedTool = 3;
  std::string transcript;
  for (const SetCase& c : cases) {
    SCOPED_TRACE(c.kind);
    for (const char* name : names) {
      gParamTable[FindParam(name)].value = 0;
      gParamTable[FindParam(name)].changed = 0;
    }
    SetParam(param::UZ, 1000);
    SetParam(param::MX, 10000);
    SetParam(param::MY, 10000);
    Place(1100, 2200, 3300, 440);
    gParamsChanged = 0;
    StartTranscript();
    SetPoint(c.kind);
    EXPECT_EQ(gParamsChanged, 1);
    RunToRest();
    transcript += "== kind " + std::to_string(c.kind) + "\n" + Transcript();
    std::string stored;
    for (const char* name : names) {
      const TParamEntry& entry = gParamTable[FindParam(name)];
      if (!entry.changed) continue;
      stored += (stored.empty() ? "" : " ") + std::string(name) + "=" + std::to_string(entry.value);
    }
    EXPECT_EQ(stored, c.stored);
  }
  EXPECT_GOLDEN(torvik_test::TestData("golden/points_set.txt"), transcript);
  // A controller that keeps the parameters gets them.
  gParamsOnController = 1;
  SetPoint(spParkPositionX);
  EXPECT_EQ(gProgramState, psCommand);
}

TEST_F(PointsTest, NoToolStoresNoToolDepthAndAPointIsSetOnlyAtRest) {
  StartOffline();
  gDisplayedTool = 0;
  SetParam(param::WT1, 77);
  SetPoint(spToolDepth);
  EXPECT_EQ(Param(param::WT1), 77);
  Place(500, 0, 0);
  SetJogStep(4);
  JogSlow(0, true);
  SetPoint(spZeroPointX);
  EXPECT_EQ(Param(param::UX), 0);
}

// The Z line first when it leaves the workpiece, last when it approaches it;
// with the Z axis turned (ZAXDIS) the other way round.
TEST_F(PointsTest, EachMoveToPointKindMovesInASafeOrder) {
  gHas4thAxis = 1;
  StartOnline();
  SetParam(param::UX, 1000);
  SetParam(param::UY, 2000);
  SetParam(param::UZ, 3000);
  SetParam(param::PX, 9000);
  SetParam(param::PY, 8000);
  SetParam(param::PZ, 500);
  SetParam(param::X4U, 90);
  std::string transcript;
  for (const int32_t zaxdis : {0, 1}) {
    SetParam(param::ZAXDIS, zaxdis);
    for (int32_t kind = mpZeroPointXYZ; kind <= mpParkPositionY; ++kind) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " ZAXDIS " << zaxdis);
      Place(100, 200, 1500, 0);
      StartTranscript();
      MoveToPoint(kind);
      RunToRest();
      transcript += "== kind " + std::to_string(kind) + " ZAXDIS " + std::to_string(zaxdis) + "\n" + Transcript();
    }
  }
  EXPECT_GOLDEN(torvik_test::TestData("golden/points_move.txt"), transcript);
}

TEST_F(PointsTest, TheLongerAxisChoosesTheSlotOfTheXyMove) {
  const struct {
    int32_t px, py;
    const char* lines;
  } cases[] = {
      {3000, -3000, "|$E81,x3000,y-3000||"},
      {3001, -3000, "|$E80,x3001,y-3000||"},
      {2999, -3000, "|$E81,x2999,y-3000||"},
      {3000, 0, "|$E80,x3000||"},
      {0, 3000, "|$E81,y3000||"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    gManualSubStep = 6;
    Place(0, 0, 0);
    SetParam(param::PX, c.px);
    SetParam(param::PY, c.py);
    MoveToPoint(mpParkPositionXY);
    EXPECT_EQ(PointLines(), c.lines);
  }
}

// With the hood open only the lift is allowed, at the slow Z speed.
TEST_F(PointsTest, WithTheHoodOpenOnlyTheLiftMoves) {
  StartOnline();
  SetParam(param::PX, 5000);
  SetParam(param::UZ, 3000);
  Place(0, 0, 4000);
  gHoodOpen = 1;
  MoveToPoint(mpParkPositionXY);
  EXPECT_EQ(gManualSubStep, 6);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  MoveToPoint(mpLift);
  EXPECT_EQ(PointLines(), "$E85,z-3000|||");
  RunToRest();
  EXPECT_EQ(gMachinePos[2], 1000);
  gHoodOpen = 0;
}

// Offline a point move is simulated: Z up first, X and Y, then Z down.
TEST_F(PointsTest, OfflineAPointMoveIsSimulated) {
  StartOffline();
  SetParam(param::PX, 300);
  SetParam(param::PY, -200);
  SetParam(param::PZ, 100);
  Place(0, 0, 250);
  MoveToPoint(mpParkPosition);
  Tick();
  Tick();
  EXPECT_EQ(gMachinePos[2], 150);  // up first
  EXPECT_EQ(gMachinePos[0], 0);
  ASSERT_TRUE(RunUntilSubStep(74, 1000));
  EXPECT_EQ(gMachinePos[0], 300);
  EXPECT_EQ(gMachinePos[1], -200);
  EXPECT_EQ(gMachinePos[2], 100);
}

struct ProbeCase {
  const char* name;
  int32_t kind;
  bool touching;  // the probe already touches
  int32_t zaxdis;
};

// Z lowered until the probe switches ("@B" then), the result stored, the tool
// lifted TLIFT above the block, at least 5 mm.
TEST_F(PointsTest, ProbingStoresWhatTheSurfaceBlockGave) {
  const ProbeCase cases[] = {
      {"zero point Z", mpProbeZeroPointZ, false, 0},
      {"maximum depth", mpProbeMaxDepth, false, 0},
      {"tool depth", mpProbeToolDepth, false, 0},
      {"zero point Z, the probe already touching", mpProbeZeroPointZ, true, 0},
      {"zero point Z, Z axis turned", mpProbeZeroPointZ, true, 1},
  };
  StartOnline();
  gProbeAvailable = 1;
  gDisplayedTool = 2;
  SetParam(param::SURBL, 1500);
  SetParam(param::TLIFT, 3000);
  ScriptProbe("$E86,z999999", 6, 8000, 100);
  std::string transcript;
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetParam(param::ZAXDIS, c.zaxdis);
    SetParam(param::UZ, 1000);
    SetParam(param::MZ, 0);
    SetParam(param::WT2, 0);
    sim_->inputStates[221] = c.touching;
    Place(0, 0, c.touching ? 7000 : 2000);
    StartTranscript();
    MoveToPoint(c.kind);
    RunToRest();
    transcript += std::string("== ") + c.name + "\n" + Transcript();
    const int32_t surface = (c.touching ? 7000 : 8000) + 1500;
    switch (c.kind) {
      case mpProbeZeroPointZ:
        EXPECT_EQ(Param(param::UZ), surface);
        EXPECT_EQ(Param(param::WLENR), 2);
        break;
      case mpProbeMaxDepth: EXPECT_EQ(Param(param::MZ), surface); break;
      default: EXPECT_EQ(Param(param::WT2), surface - 1000); break;
    }
    // The lift: at least 5 mm up, whichever way up is.
    const int32_t lift = gMachinePos[2] - (c.touching ? 7000 : 8000);
    if (c.zaxdis != 0) {
      EXPECT_GE(lift, 5000);
    } else {
      EXPECT_LE(lift, -5000);
    }
  }
  EXPECT_GOLDEN(torvik_test::TestData("golden/points_probe.txt"), transcript);
}

TEST_F(PointsTest, ProbingNeedsAProbeAndItsAnswer) {
  StartOnline();
  gProbeAvailable = 0;
  MoveToPoint(mpProbeZeroPointZ);
  EXPECT_EQ(gManualSubStep, 6);
  gProbeAvailable = 1;
  Answer("@I221", "@I2");
  SetParam(param::UZ, 1234);
  Mark();
  MoveToPoint(mpProbeZeroPointZ);
  RunToRest();
  EXPECT_EQ(Sent(), "@I221|");
  EXPECT_EQ(Param(param::UZ), 1234);
}

}  // namespace
