// The motor test against the simulated controller: the test values, the
// alternating moves with their pause, Stop and the parameter values sent
// back, the ramp's limits, and the end by a time-out or a controller error,
// after which the axis values are sent again by the next synchronisation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/commands/param_sync.h"
#include "core/link/controller_caps.h"
#include "modes/tests/special_fixture.h"

namespace {

class MotorTest : public SpecialTest {
 public:
  void SetUp() override {
    SpecialTest::SetUp();
    SetParam(param::GMX, 20000);
    SetParam(param::GSX, 2500);
    SetParam(param::RMPX, 300);
    for (int32_t number : kAxisParams) gParamTable[number].sentValue = gParamTable[number].value;
  }
  // Opens the window, takes the fields and runs until `moves` moves were sent.
  void RunMoves(int32_t moves) {
    Start(3);
    ASSERT_TRUE(RunUntilStep(61));
    RunModes(100);  // the display timer shows the window
    StartMotorTestMove();
    ASSERT_TRUE(RunUntilSent("$E99", moves));
  }
  std::vector<std::string> MoveLines() const {
    std::vector<std::string> moves;
    for (const std::string& line : sim_->Lines()) {
      if (line.rfind("$E99", 0) == 0) moves.push_back(line);
    }
    return moves;
  }
  static bool AxisValuesToBeResent() {
    for (int32_t number : kAxisParams) {
      if (gParamTable[number].sentValue != -1) return false;
    }
    return gParamsToSync == 1;
  }
  static constexpr int32_t kAxisParams[] = {param::GMX, param::GSX, param::RMPX, param::GMY, param::GSY,
                                           param::RMPY, param::GMZ, param::GSZ,  param::RMPZ};
};

// The first move goes forward, the next back, with the pause between; Stop
// lets the running move finish, then X gets its parameter values back.
TEST_F(MotorTest, MovesBackAndForthAndRestoresTheAxisAfterStop) {
  StartTranscript();
  RunMoves(3);
  StopMotorTest();
  ASSERT_TRUE(RunUntilStep(61));
  EXPECT_EQ(MoveLines(), (std::vector<std::string>{"$E99,x30000", "$E99,x-30000", "$E99,x30000"}));
  EndMotorTest();
  ASSERT_TRUE(RunUntilGone(psSpecial));
  ExpectGolden("motor_test.txt");
  EXPECT_EQ(Windows().Events(),
            (std::vector<std::string>{"create motor test 0", "motor test running 0", "show motor test",
                                      "motor test running 1", "motor test running 0", "close motor test"}));
  EXPECT_EQ(gParamsToSync, 0);
  EXPECT_EQ(gParamTable[param::GMX].sentValue, 20000);
}

// XY moves both axes and sets X only; the fields' values are taken as typed,
// a ramp above RMPX's limit is cut (and shown cut), below 10 ms sent as 10.
TEST_F(MotorTest, TheFieldsMakeTheTestValues) {
  struct Case {
    TMotorTestFields fields;
    std::vector<std::string> lines;
    int32_t shownRamp;
  };
  const Case cases[] = {
      {{12.5, 5000, 20, 100, 3}, {"#G99,12500", "#MX,12500", "#SX,1000", "#RX,3000", "$E99,x20000,y20000"}, 3000},
      {{8, 5, 1.5, 100, 2}, {"#G99,8000", "#MZ,8000", "#SZ,1000", "#RZ,10", "$E99,z1500"}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.back());
    ConnectTo(true);
    Start(3);
    ASSERT_TRUE(RunUntilStep(61));
    Windows().motorFields = c.fields;
    StartMotorTestMove();
    ASSERT_TRUE(RunUntilSent("$E99"));
    std::vector<std::string> sent(sim_->Lines().begin() + 1, sim_->Lines().begin() + 5);
    sent.push_back(sim_->Lines()[6]);
    EXPECT_EQ(sent, c.lines);
    EXPECT_EQ(Windows().motorFields.ramp_ms, c.shownRamp);
    StopMotorTest();
    ASSERT_TRUE(RunUntilStep(61));
    EndMotorTest();
    ASSERT_TRUE(RunUntilGone(psSpecial));
  }
}

// The hood opens while the test waits for the operator (its window open):
// Start moves nothing then (error 12); once the hood is closed it does.
TEST_F(MotorTest, AHoodOpenedWhileTheTestWaitsLetsStartMoveNothing) {
  ConnectTo(true);
  Start(3);
  ASSERT_TRUE(RunUntilStep(61));
  sim_->OpenHood();
  RunModes(100);
  ASSERT_EQ(gHoodOpen, 1);
  StartMotorTestMove();
  RunModes(500);
  EXPECT_EQ(sim_->CountLines("$E99"), 0);
  EXPECT_EQ(gSpecialStep, 61);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "Schutzhaube nicht geschlossen");
  sim_->CloseHood();
  RunModes(100);
  StartMotorTestMove();
  EXPECT_TRUE(RunUntilSent("$E99"));
  StopMotorTest();
  ASSERT_TRUE(RunUntilStep(61));
  EndMotorTest();
  ASSERT_TRUE(RunUntilGone(psSpecial));
}

// The controller went silent during the moves: error 100 ends the test with
// the test values still on the controller, so the axis values are marked to
// be sent again; a controller error stops the machine and does the same.
TEST_F(MotorTest, AnEarlyEndHasTheAxisValuesSentAgain) {
  StartTranscript();
  RunMoves(2);
  sim_->mute = true;
  ASSERT_TRUE(RunUntilGone(psSpecial));
  ExpectGolden("motor_test_time_out.txt");
  ASSERT_FALSE(boxes_.Shown().empty());
  EXPECT_EQ(boxes_.Shown().front().text, "Verbindung abgebrochen");
  EXPECT_TRUE(AxisValuesToBeResent());
  EXPECT_EQ(Windows().Events().back(), "close motor test");

  sim_->mute = false;
  ResetParamSync();
  ConnectTo(true);
  for (int32_t number : kAxisParams) gParamTable[number].sentValue = gParamTable[number].value;
  sim_->errorReplies["$E99,x-30000"] = 39;
  RunMoves(2);
  ASSERT_TRUE(RunUntilGone(psSpecial));
  EXPECT_EQ(sim_->CountLines("@S"), 1);
  EXPECT_EQ(sim_->CountLines("#MX,20000"), 0);
  EXPECT_TRUE(AxisValuesToBeResent());
}

}  // namespace
