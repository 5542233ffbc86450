// The link is lost while the spindle or the coolant runs that the operator
// switched on by hand, with no job running: the keep-alive's silence takes
// the link offline, and before it does the controller receives the lines
// that switch them off ("@Q242,0", "@Q243,0"); a motion that may run gets
// its stop first. The manual panel's boxes and the signal test's lamps show
// them off, and once the link is back nothing switches them on again: the
// reconnect switches both off, and the next switch of the coolant leaves
// the spindle off.
#include <gtest/gtest.h>

#include <string>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/link/link_loss.h"
#include "core/seams/mode_control.h"
#include "modes/manual/manual.h"
#include "modes/manual/manual_state.h"
#include "modes/special/special.h"
#include "modes/special/special_windows.h"
#include "modes/tests/manual_fixture.h"
#include "support/golden_file.h"
#include "support/test_data.h"

namespace {

class LinkLossOutputsTest : public ManualTest {
 public:
  void SetUp() override {
    ManualTest::SetUp();
    SetParam(param::MBC, 0);
    SetParam(param::TOP, 5000);  // longer than the keep-alive's 1500 ms: its silence is found first
  }
  // The manual panel's box of output `kind` (1 spindle, 2 coolant) clicked on,
  // and its command chain gone out.
  void SwitchOnByHand(int32_t kind, const char* box) {
    Panel().SetChecked(box, true);
    SwitchOutputs(kind);
    ASSERT_TRUE(RunUntilGone(psCommand, 2000));
  }
  // The controller falls silent; ticks until the link is offline. The lines it
  // received from the silence up to the first poll of the offline link ("@M"):
  // the keep-alive's "@X" that found the silence, then the stop's.
  std::string LoseLink() {
    sim_->silent = true;
    Mark();
    for (int32_t elapsed = 0; elapsed < 5000 && !gOffline; elapsed += 5) Tick();
    EXPECT_TRUE(gOffline);
    const std::string sent = Sent();
    const std::size_t poll = sent.find("@M|");
    return poll == std::string::npos ? sent : sent.substr(0, poll);
  }
  // The controller answers again; ticks until the reconnect has ended.
  void Reconnect() {
    sim_->silent = false;
    for (int32_t elapsed = 0; elapsed < 10000 && (gOffline || OnStack(psCommand)); elapsed += 5) Tick();
    ASSERT_FALSE(gOffline);
    ASSERT_FALSE(OnStack(psCommand));
  }
};

// The manual panel at rest, the spindle on: the link's loss stops nothing
// (nothing moves) but switches the spindle off; the reconnect and the next
// switch of the coolant leave it off.
TEST_F(LinkLossOutputsTest, TheSpindleSwitchedOnAtTheManualPanelGoesOffWithTheLink) {
  StartOnline();
  SwitchOnByHand(1, "SpindelSignal");
  ASSERT_EQ(sim_->CountLines("@Q242,1"), 1);
  StartTranscript();
  const std::string lost = LoseLink();
  EXPECT_TRUE(lost.ends_with("@X|@Q242,0|")) << lost;
  EXPECT_EQ(lost.find("@B"), std::string::npos) << lost;
  EXPECT_EQ(gSpindleOn, 0);
  EXPECT_FALSE(Panel().Checked("SpindelSignal"));
  EXPECT_GOLDEN(torvik_test::TestData("golden/link_loss_manual_spindle.txt"), Transcript());

  Mark();
  Reconnect();
  const std::string reconnect = Sent();
  EXPECT_NE(reconnect.find("@Q242,0|"), std::string::npos) << reconnect;
  EXPECT_EQ(reconnect.find("@Q242,1"), std::string::npos) << reconnect;
  RunUntilSubStep(msIdle);
  Mark();
  Panel().SetChecked("KuehlerSignal", true);
  SwitchOutputs(2);
  ASSERT_TRUE(RunUntilGone(psCommand, 2000));
  EXPECT_EQ(Sent(), "@Q242,0|$D0|@Q243,1|");
}

// A continuous jog runs with the coolant on: the stop, then the coolant off.
TEST_F(LinkLossOutputsTest, AJogWithTheCoolantOnIsStoppedAndTheCoolantSwitchedOff) {
  StartOnline();
  SwitchOnByHand(2, "KuehlerSignal");
  sim_->moveUnitsPerTick = 100;
  JogSlow(0, true);
  for (int32_t elapsed = 0; elapsed < 2000 && gManualSubStep != 14; elapsed += 5) Tick();
  ASSERT_TRUE(sim_->Moving());
  StartTranscript();
  const std::string lost = LoseLink();
  EXPECT_TRUE(lost.ends_with("@X|@B|@Q243,0|")) << lost;
  EXPECT_FALSE(sim_->Moving());
  EXPECT_EQ(gCoolantOn, 0);
  EXPECT_FALSE(Panel().Checked("KuehlerSignal"));
  EXPECT_GOLDEN(torvik_test::TestData("golden/link_loss_manual_coolant.txt"), Transcript());
}

// The signal test with the spindle and the coolant on: nothing moves, both
// go off, and their lamps show it.
TEST_F(LinkLossOutputsTest, TheSignalTestsOutputsGoOffWithTheLink) {
  ConnectTo(true);
  Answer("@Y", "@Y0000");
  Answer("@I", "@I000000000000");
  gSpecialRequest = 2;
  StateStackOp(soPush, psSpecial);
  for (int32_t elapsed = 0; elapsed < 5000 && gSpecialStep != 36; elapsed += 5) Tick();
  ASSERT_EQ(gSpecialStep, 36);
  ASSERT_TRUE(SwitchSignalTestOutput(1));
  for (int32_t elapsed = 0; elapsed < 2000 && sim_->CountLines("@Q242,1") == 0; elapsed += 5) Tick();
  ASSERT_TRUE(SwitchSignalTestOutput(2));
  for (int32_t elapsed = 0; elapsed < 2000 && sim_->CountLines("@Q243,1") == 0; elapsed += 5) Tick();
  RunTicks(100);
  ASSERT_TRUE(RecordingSpecialWindows().SignalLed(10).Value());
  // The fixture answers the test's polls: the link is taken offline as the
  // keep-alive takes it.
  Mark();
  TakeLinkOffline();
  EXPECT_EQ(Sent(), "@Q243,0|@Q242,0|");
  EXPECT_EQ(gSpindleOn + gCoolantOn, 0);
  EXPECT_FALSE(RecordingSpecialWindows().SignalLed(10).Value());
  EXPECT_FALSE(RecordingSpecialWindows().SignalLed(11).Value());
}

}  // namespace
