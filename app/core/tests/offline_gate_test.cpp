// A lost link where every line leaves: from the link's going offline until a
// connect has completed, SendCommand holds back every line that moves, homes
// or switches an output on (nothing reaches the controller, the trace names
// it, the refusal is counted and the activity's end latched), whoever sends
// it; the stops, the switch-offs, the queries and the connect's own lines
// go. Once the connect has read the controller back, the same lines go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/controller_status.h"
#include "core/base/protocol_trace.h"
#include "core/base/state_stack.h"
#include "core/commands/command_sequencer.h"
#include "core/link/controller_caps.h"
#include "core/link/link_loss.h"
#include "core/link/offline_gate.h"
#include "core/link/output_record.h"
#include "core/link/serial_link.h"
#include "sim/controller_sim.h"
#include "sim/fake_tvlink.h"
#include "testing/command_fixture.h"

namespace {

// One line of each kind that acts, every output kind among them (the
// spindle, the coolant, the collet, any other; by number and in a byte).
const char* const kActingLines[] = {
    "$E4,x1000\r", "V4,x100\r",   "!X100\r",  "@GZ20\r",   "$HZXY\r",  "@Q242,1\r",
    "@Q243,1\r",   "@Q248,1\r",   "Q100,1\r", "$A01\r",    "A02\r",    "G4,100\rV4,x100\r",
};
// Lines that go whatever the link: the stops, the switch-offs, the queries,
// the set-up and the connect's.
const char* const kLinesThatGo[] = {"@B\r",     "@S\r",    "$B\r",  "!X0,Y0\r", "@Q242,0\r", "$A00\r",
                                    "@X\r",     "@M\r",    "@M1\r", "@PZ\r",    "&I222\r",   "#PX,20000\r",
                                    "@Q248\r", "@C0\r"};

class OfflineGateTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    ResetOutputRecord();
    Connect();
    sim_->ClearLog();
  }
  void TearDown() override {
    ResetOutputRecord();
    TakeLinkLost();
    CommandTest::TearDown();
  }
  // Sends every line; what the controller received of them.
  std::vector<std::string> SendAll(std::initializer_list<const char*> lines) {
    sim_->ClearLog();
    for (const char* line : lines) SendCommand(Link(), line);
    sim_->Tick();
    return sim_->Lines();
  }
};

TEST_F(OfflineGateTest, AnOfflineLinkTakesNoLineThatActs) {
  ASSERT_TRUE(LinkTakesActingLines());
  TakeLinkOffline();
  ASSERT_TRUE(gOffline);
  StartProtocolTrace(programDir_ + "TORVIK.PRO", "test");
  for (const char* line : kActingLines) {
    SCOPED_TRACE(line);
    sim_->ClearLog();
    TakeLinkLost();
    const uint32_t before = OfflineRefusals();
    EXPECT_FALSE(SendCommand(Link(), line));
    sim_->Tick();
    EXPECT_TRUE(sim_->Lines().empty());
    EXPECT_EQ(OfflineRefusals() - before, 1u);
    EXPECT_TRUE(TakeLinkLost());
  }
  // Nothing it held is counted on: the stops of the reconnect have nothing to undo.
  EXPECT_TRUE(OutputsKnownOn().empty());
  for (const char* line : kLinesThatGo) {
    sim_->ClearLog();
    EXPECT_TRUE(SendCommand(Link(), line)) << line;
    sim_->Tick();
    EXPECT_EQ(sim_->Lines().size(), 1u) << line;
  }
  EXPECT_FALSE(TakeLinkLost());
  StopProtocolTrace();
  const std::string trace = ReadProgramFile("TORVIK.PRO");
  EXPECT_NE(trace.find("Link offline, not sent: $HZXY"), std::string::npos);
  EXPECT_NE(trace.find("Link offline, not sent: G4,100 V4,x100"), std::string::npos);
}

// The link answers again: its connect runs, and until it has completed the
// lines that act wait; once it has, they go.
TEST_F(OfflineGateTest, LinesThatActWaitForTheCompletedConnect) {
  TakeLinkOffline();
  InitCOMPort();  // a connect pushed on a link opened again
  ASSERT_TRUE(gConnectPending);
  // The connect's first answer brings the link online before it has read
  // the controller back.
  for (int32_t elapsed = 0; elapsed < 2000 && gOffline; elapsed += 5) Step();
  ASSERT_FALSE(gOffline);
  ASSERT_TRUE(gConnectPending);
  for (const char* line : kActingLines) EXPECT_FALSE(SendCommand(Link(), line)) << line;
  ASSERT_TRUE(RunUntilCommandEnds());
  EXPECT_FALSE(gConnectPending);
  TakeLinkLost();
  for (const char* line : kActingLines) {
    sim_->ClearLog();
    EXPECT_TRUE(SendCommand(Link(), line)) << line;
    sim_->Tick();
    EXPECT_FALSE(sim_->Lines().empty()) << line;
  }
  EXPECT_FALSE(TakeLinkLost());
}

// A connect that finds no controller leaves the link offline: the lines
// that act stay held.
TEST_F(OfflineGateTest, AConnectWithoutControllerHoldsThemStill) {
  sim_->silent = true;
  InitCOMPort();
  ASSERT_TRUE(RunUntilCommandEnds());
  EXPECT_TRUE(gOffline);
  EXPECT_FALSE(LinkTakesActingLines());
  EXPECT_FALSE(SendCommand(Link(), "$E4,x1000\r"));
}

// The parameter dialog opens the link again on a new port or speed: what
// runs on the link it replaces stops there first, the spindle off.
TEST_F(OfflineGateTest, ALinkOpenedAgainSwitchesOffWhatRunsOnTheOldOneFirst) {
  ASSERT_TRUE(SendCommand(Link(), "@Q242,1\r"));
  sim_->Tick();
  sim_->ClearLog();
  InitCOMPort();
  sim_->Tick();
  ASSERT_FALSE(sim_->Lines().empty());
  EXPECT_EQ(sim_->Lines().front(), "@Q242,0");
  EXPECT_TRUE(gConnectPending);
}

// A command chain whose line the lost link holds ends there, believing
// nothing of it: the collet the operator closes with the link lost stays
// open as far as the program knows, and no box comes of it.
TEST_F(OfflineGateTest, AChainWhoseLineTheLinkHoldsEndsBelievingNothing) {
  gToolClamped = 0;
  TakeLinkOffline();
  gCommandNumber = cmdCollet;
  StateStackOp(soPush, psCommand);
  ASSERT_TRUE(RunUntilCommandEnds(1000));
  EXPECT_EQ(gToolClamped, 0);
  EXPECT_EQ(sim_->CountLines("@Q248"), 0);
  EXPECT_TRUE(boxes_.Shown().empty());
}

// An activity that outlived the link ends after the reconnect, or after a
// restart the link did not see, without a move of its own: the gate holds
// each of its lines that act as it does on the lost link, whatever path
// sends them, until the activity has gone.
TEST_F(OfflineGateTest, TheActivityEndingAfterTheReconnectSendsNoLineThatActs) {
  StateStackOp(soPush, psManual);
  EndActivityThatOutlivedTheLink();
  ASSERT_TRUE(ActivityEndsWithoutMoves());
  StartProtocolTrace(programDir_ + "TORVIK.PRO", "test");
  for (const char* line : kActingLines) {
    SCOPED_TRACE(line);
    TakeLinkLost();
    EXPECT_TRUE(SendAll({line}).empty());
    EXPECT_TRUE(TakeLinkLost());
  }
  for (const char* line : kLinesThatGo) EXPECT_EQ(SendAll({line}).size(), 1u) << line;
  StopProtocolTrace();
  EXPECT_NE(ReadProgramFile("TORVIK.PRO").find("Activity ends after the reconnect, not sent: $HZXY"),
            std::string::npos);
  StateStackOp(soPop, 0);
  SettleActivityEnd();
  EXPECT_FALSE(SendAll({"$E4,x1000\r"}).empty());
}

}  // namespace
