// Zero points, park positions and surface-block probing in the manual mode:
// what each kind stores, the moves back in their safe order, and probing,
// as transcripts against the simulated controller.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/program/program_flags.h"
#include "job/runner/job_runner.h"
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

// With the soft limits on, X, Y and Z targets stay on the table; the zero
// point's Z (and the lift from it) is corrected by the length of the tool in
// the spindle (12500) against the reference tool (10000). From (0, 0, 1000).
TEST_F(PointsTest, TargetsKeepToTheTableAndTheToolLength) {
  const struct {
    const char* name;
    int32_t kind;
    int32_t mbc;
    int32_t tool;
    const char* lines;
  } cases[] = {
      {"zero point XYZ, tool 2", mpZeroPointXYZ, 1, 2, "|$E80,x50000,y-40000|$E82,z46500|"},
      {"zero point XYZ, no tool", mpZeroPointXYZ, 1, 0, "|$E80,x50000,y-40000|$E82,z44000|"},
      {"zero point XYZ without MBC", mpZeroPointXYZ, 0, 2, "|$E80,x60000,y-45000|$E82,z46500|"},
      {"zero point XY", mpZeroPointXY, 1, 2, "|$E80,x50000,y-40000||"},
      {"park position beyond the table", mpParkPosition, 1, 2, "|$E80,x-50000,y40000|$E82,z47000|"},
      {"lift from the zero point, tool 2", mpLift, 1, 2, "||$E82,z44500|"},
  };
  SetTable({{-50000, 50000}, {-40000, 40000}, {0, 48000}});
  SetToolLengths();
  SetParam(param::UX, 60000);
  SetParam(param::UY, -45000);
  SetParam(param::UZ, 45000);
  SetParam(param::PX, -70000);
  SetParam(param::PY, 41000);
  SetParam(param::PZ, 60000);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetParam(param::MBC, c.mbc);
    gDisplayedTool = c.tool;
    gManualSubStep = 6;
    Place(0, 0, 1000);
    MoveToPoint(c.kind);
    EXPECT_EQ(PointLines(), c.lines);
  }
}

// A new zero point makes an interrupted job's resume point useless; a new
// zero point Z also makes the tool in the spindle the reference of the tool
// lengths (tool 3, length 33000).
TEST_F(PointsTest, SettingAZeroPointClearsTheResumePointAndSetsTheToolLengthBase) {
  const struct {
    int32_t kind;
    bool clearsResume;
    bool setsBase;
  } cases[] = {
      {spZeroPointXYZ, true, true},    {spZeroPointXY, true, false},     {spZeroPointX, true, false},
      {spZeroPointY, true, false},     {spZeroPointZ, true, true},       {spParkPosition, false, false},
      {spToolDepth, true, false},      {spMaxDepth, false, false},       {spParkPositionXY, false, false},
      {spParkPositionZ, false, false}, {spZeroPoint4, true, false},      {spParkPositionX, false, false},
      {spParkPositionY, false, false}, {spAreaLowerLeft, false, false},  {spAreaUpperRight, false, false},
  };
  SetParam(param::WLEN1 + 2, 33000);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    gManualSubStep = 6;
    gDisplayedTool = 3;
    SetParam(param::WLENR, 0);
    gJobResumeElement = 57;
    gToolLengthBase = 777;
    SetPoint(c.kind);
    EXPECT_EQ(gJobResumeElement, c.clearsResume ? 0 : 57);
    EXPECT_EQ(gToolLengthBase, c.setsBase ? 33000 : 777);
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

// With the hood open the lift moves only up, away from the work: from
// above the lift height (a maximum depth set there, lifting after it, or the
// lift asked for) it would go down, and is refused as any other motion with
// the hood open (error 12), nothing sent. Up is toward smaller Z, or larger
// with the Z axis turned.
TEST_F(PointsTest, WithTheHoodOpenTheLiftNeverGoesDown) {
  StartOnline();
  SetParam(param::UZ, 50000);
  SetParam(param::TLIFT, 20000);  // the lift height: Z 30000
  gDisplayedTool = 0;
  const struct {
    int32_t zaxdis;
    int32_t z;
    bool viaMaxDepth;
    bool lifts;
    bool refused;
  } cases[] = {
      {0, 0, false, false, true},      {0, 0, true, false, true},      {0, 40000, false, true, false},
      {1, 0, false, true, false},      {1, 40000, false, false, true}, {1, 40000, true, false, true},
      {0, 30000, false, false, false},  // at the lift height already: nothing to move, nothing refused
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "ZAXDIS " << c.zaxdis << " from Z " << c.z << " max depth " << c.viaMaxDepth);
    SetParam(param::ZAXDIS, c.zaxdis);
    Place(0, 0, c.z);
    gHoodOpen = 1;
    boxes_.Clear();
    sim_->ClearLog();
    if (c.viaMaxDepth) {
      SetPoint(spMaxDepth);
    } else {
      MoveToPoint(mpLift);
    }
    RunToRest();
    const std::vector<std::string> up = {"$E85,z" + std::to_string(30000 - c.z)};
    EXPECT_EQ(sim_->MotionLines(), c.lifts ? up : std::vector<std::string>{});
    // Refused before a line is made: no stop, nothing switched, the mode at rest.
    if (c.refused) {
      for (const std::string& line : sim_->Lines()) EXPECT_EQ(line, "@X");
    }
    ASSERT_EQ(boxes_.Shown().size(), c.refused ? 1u : 0u);
    if (c.refused) {
      EXPECT_NE(boxes_.Shown()[0].text.find("Schutzhaube"), std::string::npos);
    }
    gHoodOpen = 0;
  }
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

// The probing move goes down onto the block, the inverse of the lift after
// it: towards smaller Z with the Z axis turned (ZAXDIS).
TEST_F(PointsTest, ProbingGoesTowardsTheBlockWhicheverWayZCounts) {
  StartOnline();
  gProbeAvailable = 1;
  SetParam(param::SURBL, 1500);
  SetParam(param::TLIFT, 3000);
  std::string transcript;
  for (const int32_t zaxdis : {0, 1}) {
    SCOPED_TRACE(zaxdis);
    // With the Z axis turned, Z is negative below the top.
    const int32_t down = zaxdis != 0 ? -1 : 1;
    SetParam(param::ZAXDIS, zaxdis);
    ScriptProbe(zaxdis != 0 ? "$E86,z-999999" : "$E86,z999999", 6, 8000 * down, 100);
    Place(0, 0, 2000 * down);
    StartTranscript();
    MoveToPoint(mpProbeZeroPointZ);
    RunToRest();
    transcript += "== ZAXDIS " + std::to_string(zaxdis) + "\n" + Transcript();
    EXPECT_EQ(sim_->CountLines(zaxdis != 0 ? "$E86,z-999999" : "$E86,z999999"), 1);
  }
  EXPECT_GOLDEN(torvik_test::TestData("golden/points_probe_zaxdis.txt"), transcript);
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

// The probe touches the block, and the machine never stands after the stop
// at the touch (it takes "@B" and moves on): the probing's wait ends once
// the controller still reports motion TOB after the stop, with error 100,
// no surface taken.
TEST_F(PointsTest, AProbingWhoseMachineNeverStandsAfterTheTouchEndsAtTob) {
  StartOnline();
  gProbeAvailable = 1;
  SetParam(param::TOB, 1000);
  SetParam(param::UZ, 1234);
  ScriptProbe("$E86,z999999", 6, 8000, 100);
  Place(0, 0, 2000);
  sim_->neverStands = true;
  MoveToPoint(mpProbeZeroPointZ);
  ASSERT_TRUE(RunUntilSubStep(33, 1000));  // the stop at the touch went out
  EXPECT_FALSE(RunUntilSubStep(6, 900));
  EXPECT_TRUE(RunUntilSubStep(6, 1000));
  EXPECT_EQ(Param(param::UZ), 1234);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "Verbindung abgebrochen");
}

// The panel stays open while the link is lost (the controller silent) and
// comes back: the reconnect stops what the panel had under way. A
// controller that restarted meanwhile (its power cut) is unreferenced and
// counts from 0 where the machine stands, 100 mm right of the zero point:
// the panel's move to the zero point must not take that count for the
// machine's place (a move of 1 mm, 2 mm from it, the panel then showing the
// zero point 100 mm away); it is refused with the controller's own error
// until the machine is homed or its place taken over. A controller that
// only fell silent keeps its count, and the panel moves on from it.
bool NotReferencedShown(const platform::ScriptedMessageBoxes& boxes) {
  const auto& shown = boxes.Shown();
  return std::any_of(shown.begin(), shown.end(), [](const auto& box) {
    return box.text == "Referenzfahrt noch nicht ausgef\xFChrt";
  });
}

TEST_F(PointsTest, APointMoveAfterAReconnectNeedsTheControllersReference) {
  for (const bool restarted : {true, false}) {
    SCOPED_TRACE(restarted ? "restarted" : "silent only");
    TearDown();
    SetUp();
    StartOnline();
    SetParam(param::UX, 1000);
    SetParam(param::UY, 2000);
    SetParam(param::TOP, 5000);  // the keep-alive finds the silence first
    Place(100000, 50000, 0);
    sim_->silent = true;
    for (int32_t elapsed = 0; elapsed < 4000 && !gOffline; elapsed += 5) Tick();
    ASSERT_TRUE(gOffline);
    if (restarted) {
      sim_->referenced = false;
      for (int32_t& position : sim_->positions) position = 0;
    }
    sim_->silent = false;
    for (int32_t elapsed = 0; elapsed < 10000 && (gOffline || OnStack(psCommand)); elapsed += 5) Tick();
    ASSERT_FALSE(gOffline);
    ASSERT_TRUE(OnStack(psManual));
    boxes_.Clear();
    Mark();
    MoveToPoint(mpZeroPointXY);
    RunTicks(1000);
    const std::string sent = Sent();
    if (restarted) {
      EXPECT_EQ(sent.find("$E"), std::string::npos) << sent.substr(0, 200);
      EXPECT_TRUE(NotReferencedShown(boxes_));
    } else {
      EXPECT_NE(sent.find(",x-99000,y-48000|"), std::string::npos) << sent.substr(0, 200);
      EXPECT_FALSE(NotReferencedShown(boxes_));
    }
  }
}

// A point move the controller takes and whose end it never reports, the
// machine standing: the panel's wait for it, which polls the positions,
// ends TOB after the last one changed (error 100, the link offline with its
// stop), and the panel is back at rest, not waiting for good.
TEST_F(PointsTest, APointMoveWhoseEndNeverComesEndsItsWait) {
  StartOnline();
  SetParam(param::UX, 1000);
  Place(100000, 50000, 0);
  Answer("$E80,x-99000", "");
  boxes_.Clear();
  Mark();
  MoveToPoint(mpZeroPointX);
  for (int32_t ms = 0; ms < 2000 && Sent().find("$E80,x-99000") == std::string::npos; ms += 5) Tick();
  ASSERT_NE(Sent().find("$E80,x-99000"), std::string::npos) << Sent();
  bool atRest = false;
  for (int32_t ms = 0; ms < Param(param::TOB) + 3000 && !atRest; ms += 5) {
    Tick();
    atRest = gManualSubStep == msIdle || gManualSubStep == msOfflineIdle;
  }
  EXPECT_TRUE(atRest) << "still waiting for the point move's end, at " << gManualSubStep;
  ASSERT_FALSE(boxes_.Shown().empty());
  EXPECT_EQ(boxes_.Shown()[0].text, "Verbindung abgebrochen");
}

// Probing on a controller that is not referenced (a homing failed, it
// restarted behind a lost link): the surface it touched is taken in the
// count it probed with, and the lift after it goes up from there. The lift
// must not be refused as a move to a stored point: the tool would stay on
// the block, the probe switched. The lift from the panel, before probing,
// goes to a height above the stored zero point: refused.
TEST_F(PointsTest, ProbingOnAnUnreferencedControllerLiftsTheToolOffTheBlock) {
  StartOnline();
  sim_->referenced = false;
  gMachineReferenced = 0;
  gProbeAvailable = 1;
  SetParam(param::SURBL, 1500);
  SetParam(param::TLIFT, 3000);
  ScriptProbe("$E86,z999999", 6, 8000, 100);
  Place(0, 0, 2000);
  boxes_.Clear();
  Mark();
  MoveToPoint(mpLift);
  RunTicks(200);
  EXPECT_EQ(Sent().find("$E"), std::string::npos) << Sent();
  ASSERT_TRUE(NotReferencedShown(boxes_));
  boxes_.Clear();
  Mark();
  MoveToPoint(mpProbeZeroPointZ);
  RunToRest();
  ASSERT_NE(Sent().find("$E86,z999999"), std::string::npos) << Sent();
  EXPECT_LE(gMachinePos[2] - 8000, -5000) << Sent();
  EXPECT_FALSE(NotReferencedShown(boxes_));
  // Every other point is still a place on the machine, refused as the
  // probing's result stands too.
  for (int32_t kind = mpZeroPointXYZ; kind <= mpParkPositionY; ++kind) {
    if (kind == mpLift) continue;
    SCOPED_TRACE(kind);
    // The panel at rest (it sets the controller up again whenever the
    // controller's status showed it restarted).
    for (int32_t ms = 0; ms < 5000 && gManualSubStep != msIdle; ms += 5) Tick();
    boxes_.Clear();
    Mark();
    ManualMode().probeKind = mpProbeZeroPointZ;
    MoveToPoint(kind);
    RunTicks(200);
    EXPECT_EQ(Sent().find("$E"), std::string::npos) << Sent();
    EXPECT_TRUE(NotReferencedShown(boxes_));
  }
}

}  // namespace
