// Position moves: the move lines of each request in their safe order, golden
// transcripts against the simulated controller, the simulation offline, the
// aborts and the errors.
#include <gtest/gtest.h>

#include <string>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/params/param_files.h"
#include "modes/position/position_move.h"
#include "modes/position/position_steps.h"
#include "modes/tests/mode_fixture.h"
#include "support/golden_file.h"
#include "support/test_data.h"

namespace {

class PositionMoveTest : public ModeTest {
 public:
  void SetUp() override {
    ModeTest::SetUp();
    SetParam(param::MBC, 0);  // no clamping to the table unless a test asks
  }
  // The machine (and what the program knows of it) at X, Y, Z.
  void PlaceMachine(int32_t x, int32_t y, int32_t z) {
    const int32_t at[3] = {x, y, z};
    for (int32_t axis = 0; axis < 3; ++axis) sim_->positions[axis] = gMachinePos[axis] = at[axis];
  }
  // The stored places: zero point, park position, safety distance (TLIFT)
  // and the preview's go-to point.
  struct TStored {
    int32_t zero[3];
    int32_t park[3];
    int32_t lift;
    int32_t preview[2];
  };
  static void Store(const TStored& stored) {
    for (int32_t axis = 0; axis < 3; ++axis) {
      SetParam(param::UX + axis, stored.zero[axis]);
      SetParam(param::PX + axis, stored.park[axis]);
    }
    SetParam(param::TLIFT, stored.lift);
    gPreviewTargetX = stored.preview[0];
    gPreviewTargetY = stored.preview[1];
  }
  void Move(int32_t request) {
    gPositionMoveRequest = request;
    StateStackOp(soPush, psPositionMove);
    ASSERT_TRUE(RunUntilGone(psPositionMove));
  }
  // The four move lines without their CRs, each ended by "|".
  static std::string Lines() {
    std::string text;
    for (const auto& line : gPositionMoveLines) {
      for (const char* c = line; *c != '\0'; ++c) {
        if (*c != '\r') text += *c;
      }
      text += "|";
    }
    return text;
  }
};

// Z goes up before the X/Y move and down after it; up is a negative
// distance, or a positive one with the Z axis turned (ZAXDIS).
TEST_F(PositionMoveTest, ZGoesFirstWhenItMovesUpByTheAxisDirection) {
  PlaceMachine(100, 200, 5000);
  SetParam(param::PX, 0);
  SetParam(param::PY, 0);
  const struct {
    int32_t zaxdis;
    int32_t parkZ;
    const char* lines;
  } table[] = {
      {0, 1000, "|$E3,z-4000|$E2,x-100,y-200||"},  // dz < 0, normal: Z first
      {0, 9000, "||$E2,x-100,y-200|$E3,z4000|"},   // dz > 0, normal: Z last
      {1, 1000, "||$E2,x-100,y-200|$E3,z-4000|"},  // dz < 0, turned: Z last
      {1, 9000, "|$E3,z4000|$E2,x-100,y-200||"},   // dz > 0, turned: Z first
      {0, 5000, "||$E2,x-100,y-200||"},            // no Z move
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.lines);
    SetParam(param::ZAXDIS, c.zaxdis);
    SetParam(param::PZ, c.parkZ);
    BuildPositionMove(prParkPosition);
    EXPECT_EQ(Lines(), c.lines);
  }
}

TEST_F(PositionMoveTest, EachRequestMovesItsAxes) {
  PlaceMachine(1000, 200, 3000);
  gMachinePos[3] = 50;
  gHas4thAxis = 1;
  SetParam(param::X4U, 90);
  Store({{0, 0, 2000}, {5000, 100, 0}, 500, {1000, 900}});
  const struct {
    int32_t request;
    const char* lines;
  } table[] = {
      {prStartPosition, "$E7,u40|$E3,z-1000|$E1,x-1000,y-200||"},
      {prZeroPointXY, "||$E1,x-1000,y-200||"},
      {prZeroPointX, "||$E1,x-1000||"},
      {prZeroPointY, "||$E2,y-200||"},
      {prZeroPointZ, "|$E3,z-1000|||"},
      {prParkPosition, "|$E3,z-3000|$E1,x4000,y-100||"},
      {prLiftedZeroPoint, "|$E3,z-1500|$E1,x-1000,y-200||"},
      {prPreviewPoint, "||$E2,y700||"},
      {8, "||||"},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.request);
    BuildPositionMove(c.request);
    EXPECT_EQ(Lines(), c.lines);
  }
  SetParam(param::X4NULLREIHE, 2);  // the 4th axis stays where it is
  BuildPositionMove(prStartPosition);
  EXPECT_EQ(std::string(gPositionMoveLines[pl4thAxis]), "");
  SetParam(param::UZ, 200);  // lifted by 500 would be above the top: 0
  BuildPositionMove(prLiftedZeroPoint);
  EXPECT_EQ(std::string(gPositionMoveLines[plZUp]), "$E3,z-3000\r");
}

// With the soft limits on (MBC, referenced, homed, online) X, Y and Z
// targets stay on the table (ABN? .. ABM?); the zero point's Z is corrected
// by the length of the tool in the spindle against the reference tool.
// The 4th axis and the park Z are not corrected; without MBC nothing is clamped.
TEST_F(PositionMoveTest, TargetsKeepToTheTableAndTheToolLength) {
  struct Case {
    const char* name;
    int32_t request;
    int32_t mbc;
    int32_t tool;  // in the spindle; its length 12500, the reference's 10000
    int32_t x, y, z, u;  // the target; -1: the axis stays
  };
  const Case cases[] = {
      {"zero point beyond the table", prStartPosition, 1, 0, 50000, -40000, 45000, 720},
      {"zero point Z for tool 2", prStartPosition, 1, 2, 50000, -40000, 47500, 720},
      {"zero point Z for tool 2 beyond the table", prZeroPointZ, 1, 2, -1, -1, 48000, -1},
      {"no clamping without MBC", prStartPosition, 0, 2, 60000, -45000, 47500, 720},
      {"park position", prParkPosition, 1, 2, -50000, 40000, 30000, -1},
      {"lifted zero point", prLiftedZeroPoint, 1, 2, 50000, -40000, 46500, -1},
      {"preview point", prPreviewPoint, 1, 0, 50000, 40000, -1, -1},
  };
  gHas4thAxis = 1;
  SetTable({{-50000, 50000}, {-40000, 40000}, {0, 48000}});
  SetToolLengths();
  Store({{60000, -45000, 45000}, {-70000, 41000, 30000}, 1000, {70000, 90000}});
  SetParam(param::X4U, 720);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetParam(param::MBC, c.mbc);
    gDisplayedTool = c.tool;
    if (c.request == prZeroPointZ) SetParam(param::UZ, 47000);
    const TPositionTarget target = PositionTarget(c.request);
    const int32_t expected[4] = {c.x, c.y, c.z, c.u};
    for (int32_t axis = 0; axis < 4; ++axis) {
      SCOPED_TRACE(axis);
      EXPECT_EQ(target.moves[axis], expected[axis] != -1);
      if (expected[axis] != -1) {
        EXPECT_EQ(target.position[axis], expected[axis]);
      }
    }
    SetParam(param::UZ, 45000);
  }
}

struct MoveCase {
  const char* name;
  int32_t request;
  int32_t sep;
  int32_t zaxdis;
  int32_t startZ;
  int32_t x4Order;  // X4NULLREIHE; -1: no 4th axis
  bool resendSpeeds;
};

TEST_F(PositionMoveTest, RequestsOnTheMachine) {
  const MoveCase cases[] = {
      {"request 0, SEP 1, dz < 0, 4th axis first, speeds", prStartPosition, 1, 0, 6000, 0, true},
      {"request 0, SEP 1, ZAXDIS 1, dz > 0, 4th axis last", prStartPosition, 1, 1, -8000, 1, false},
      {"request 0, SEP 2, dz > 0", prStartPosition, 2, 0, 1000, -1, false},
      {"request 0, SEP 3, ZAXDIS 1, dz < 0", prStartPosition, 3, 1, 6000, -1, false},
      {"request 0, SEP 0: no move", prStartPosition, 0, 0, 6000, -1, false},
      {"request 1", prZeroPointXY, 1, 0, 6000, -1, false},
      {"request 2", prZeroPointX, 1, 0, 6000, -1, false},
      {"request 3", prZeroPointY, 1, 0, 6000, -1, false},
      {"request 4, dz < 0", prZeroPointZ, 1, 0, 6000, -1, false},
      {"request 5, dz < 0, ZAXDIS 0: Z first", prParkPosition, 1, 0, 6000, -1, false},
      {"request 5, dz > 0, ZAXDIS 0: Z last", prParkPosition, 1, 0, 1000, -1, false},
      {"request 5, dz < 0, ZAXDIS 1: Z last", prParkPosition, 1, 1, 6000, -1, false},
      {"request 5, dz > 0, ZAXDIS 1: Z first", prParkPosition, 1, 1, -8000, -1, false},
      {"request 6, dz > 0", prLiftedZeroPoint, 1, 0, 0, -1, false},
      {"request 7", prPreviewPoint, 1, 0, 6000, -1, false},
  };
  ConnectTo(true);
  std::string transcript;
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetParam(param::SEP, c.sep);
    SetParam(param::ZAXDIS, c.zaxdis);
    // With the Z axis turned, Z is negative below the top.
    const int32_t sign = c.zaxdis != 0 ? -1 : 1;
    Store({{1000, 2000, 3000 * sign}, {9000, 8000, 3000 * sign}, 1000 * sign, {4000, 4500}});
    gHas4thAxis = c.x4Order >= 0 ? 1 : 0;
    SetParam(param::X4NULLREIHE, c.x4Order >= 0 ? c.x4Order : 0);
    SetParam(param::X4U, 360);
    gResendMoveSpeeds = c.resendSpeeds ? 1 : 0;
    PlaceMachine(100, 200, c.startZ);
    sim_->positions[3] = gMachinePos[3] = 0;
    StartTranscript();
    Move(c.request);
    transcript += std::string("== ") + c.name + "\n" + Transcript();
    EXPECT_EQ(gPositionMoveRequest, 0);
  }
  EXPECT_GOLDEN(torvik_test::TestData("golden/position_requests.txt"), transcript);
}

// Stopped during the X/Y move: "@B", the move-done event, then straight to
// the read-back; the last 4th-axis move is not started.
TEST_F(PositionMoveTest, AnAbortStartsNoFurtherMove) {
  ConnectTo(true);
  gHas4thAxis = 1;
  SetParam(param::X4NULLREIHE, 1);
  SetParam(param::SEP, 1);
  SetParam(param::UX, 5000);
  SetParam(param::X4U, 90);
  PlaceMachine(0, 0, 0);
  ScriptProbe("$E1,x5000", 0, 0, 0);
  StartTranscript();
  gPositionMoveRequest = prStartPosition;
  StateStackOp(soPush, psPositionMove);
  RunModes(500);
  ASSERT_EQ(gPositionMoveSubStep, 18);
  AbortPositionMove();
  ASSERT_TRUE(RunUntilGone(psPositionMove));
  EXPECT_GOLDEN(torvik_test::TestData("golden/position_abort.txt"), Transcript());
  EXPECT_EQ(sim_->CountLines("$E7"), 0);
  EXPECT_EQ(sim_->CountLines("@PX"), 1);
}

// Without a move on its way the stop has no move-done event to wait for.
TEST_F(PositionMoveTest, AnAbortBeforeTheFirstMoveReadsBackAndEnds) {
  ConnectTo(true);
  SetParam(param::SEP, 1);
  SetParam(param::UX, 5000);
  PlaceMachine(0, 0, 0);
  gPositionMoveRequest = prStartPosition;
  StateStackOp(soPush, psPositionMove);
  RunModes(20);
  ASSERT_EQ(gPositionMoveSubStep, 4);  // the window is not up yet
  AbortPositionMove();
  ASSERT_TRUE(RunUntilGone(psPositionMove, 2000));
  EXPECT_EQ(sim_->CountLines("$E"), 0);
  EXPECT_EQ(sim_->CountLines("@B"), 1);
  EXPECT_EQ(sim_->CountLines("@PX"), 1);
}

// Offline the move takes 2000 ms and ends where the request leads; request 0
// where SEP says.
TEST_F(PositionMoveTest, TheSimulationEndsAtTheTargetsOfTheRequest) {
  const struct {
    int32_t request;
    int32_t sep;
    int32_t x, y, z;
  } table[] = {
      {prParkPosition, 1, 9000, 8000, 3000},
      {prZeroPointXY, 2, 1000, 2000, 777},
      {prPreviewPoint, 2, 4000, 4500, 777},
      {prStartPosition, 2, 9000, 8000, 3000},
      {prStartPosition, 3, 1000, 2000, 0},  // UZ - TLIFT below 0 becomes 0
      {prStartPosition, 0, 111, 222, 777},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(testing::Message() << "request " << c.request << " SEP " << c.sep);
    SetParam(param::SEP, c.sep);
    Store({{1000, 2000, 300}, {9000, 8000, 3000}, 1000, {4000, 4500}});
    gMachinePos[0] = 111;
    gMachinePos[1] = 222;
    gMachinePos[2] = 777;
    gPositionMoveRequest = c.request;
    StateStackOp(soPush, psPositionMove);
    RunModes(1995);
    EXPECT_EQ(gProgramState, psPositionMove);
    ASSERT_TRUE(RunUntilGone(psPositionMove, 200));
    EXPECT_EQ(gMachinePos[0], c.x);
    EXPECT_EQ(gMachinePos[1], c.y);
    EXPECT_EQ(gMachinePos[2], c.z);
  }
  // A stop ends the simulation at once.
  gPositionMoveRequest = prParkPosition;
  StateStackOp(soPush, psPositionMove);
  RunModes(100);
  AbortPositionMove();
  EXPECT_TRUE(RunUntilGone(psPositionMove, 100));
}

TEST_F(PositionMoveTest, AMissingReplyEndsTheMoveWithoutReadBack) {
  ConnectTo(true);
  // Online for a while, as in a running program: the link's first poll
  // after going offline comes at once (the controller's answer to the stop
  // the time-out sends then leads to a new connect only a second later).
  RunModes(2500);
  SetParam(param::PX, 5000);
  PlaceMachine(0, 0, 0);
  sim_->silentLines.insert("$E1,x5000");
  gPositionMoveRequest = prParkPosition;
  StateStackOp(soPush, psPositionMove);
  ASSERT_TRUE(RunUntilGone(psPositionMove, 3000));
  EXPECT_EQ(sim_->CountLines("@PX"), 0);
  ASSERT_FALSE(boxes_.Shown().empty());
  EXPECT_EQ(boxes_.Shown().front().text, "Verbindung abgebrochen");
  EXPECT_EQ(WindowLog().Events().back(), "close position");
}

TEST_F(PositionMoveTest, ALimitSwitchStopsTheMoveReadsBackAndLeavesTheMachineUnreferenced) {
  ConnectTo(true);
  SetParam(param::PX, 5000);
  PlaceMachine(0, 0, 0);
  sim_->errorReplies["$E1,x5000"] = 33;
  gMachineReferenced = 1;
  gPositionMoveRequest = prParkPosition;
  StateStackOp(soPush, psPositionMove);
  ASSERT_TRUE(RunUntilGone(psPositionMove, 3000));
  EXPECT_EQ(sim_->CountLines("@S"), 1);
  EXPECT_EQ(sim_->CountLines("@PX"), 1);
  EXPECT_EQ(gMachineReferenced, 0);
}

}  // namespace
