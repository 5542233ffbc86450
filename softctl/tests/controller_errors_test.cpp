// Controller errors: the reply and log line of each, and the limit-switch,
// stop-input and drive-fault checks of the cycle.
#include <gtest/gtest.h>

#include <string>

#include "base/controller_params.h"
#include "base/controller_state.h"
#include "controller_fixture.h"
#include "files/parameter_load.h"
#include "io/signal_table.h"
#include "link/controller_errors.h"
#include "platform/cp1252.h"
#include "step_output.h"
#include "steps/step_queue.h"

namespace tvlink_test {
namespace {

using TvlinkControllerErrorTest = ControllerTest;

TEST_F(TvlinkControllerErrorTest, ReplyAndLogLineOfEachError) {
  Open();
  const struct {
    int32_t number;
    const char* reply;
    const char* log_utf8;
  } cases[] = {
      {62, "*062\r", "Endschalter angefahren"},
      {1, "*001\r", "Kommando für diesen Modus ungültig"},
      {24, "*024\r", "Parameter überschreitet Grenzwerte"},
      {61, "*061\r", "Parameterwert zu groß"},
      {59, "*059\r", "Abblauf TVCORE.CMD nicht gefunden"},
      {7, "*007\r", "Fehler 7"},
      {120, "*120\r", "Fehler 120"},
  };
  for (const auto& c : cases) {
    tvlink::controller_error(c.number);
    EXPECT_EQ(TakeReplies(), c.reply) << c.number;
    // The log holds Windows-1252 text while the expected strings are UTF-8, so the umlauts match
    // only after the conversion.
    EXPECT_TRUE(Logged(platform::Utf8ToCp1252(c.log_utf8))) << c.number;
    EXPECT_TRUE(Logged(std::string("    ") + c.reply)) << c.number;
  }
}

TEST_F(TvlinkControllerErrorTest, SigeaSwitchesTheSignalOutputsOffWithEveryError) {
  Open();
  tvlink::set_signal_outputs(0xFF);
  tvlink::controller_error(3);
  // With SIGEA unset an error leaves the signal outputs alone; once it is set, the same error
  // switches all eight off.
  EXPECT_TRUE(tvlink::output_is_on(242));
  tvlink::set_param(tvlink::Param::SIGEA, 1);
  tvlink::controller_error(3);
  for (int32_t n = 242; n <= 249; ++n) EXPECT_FALSE(tvlink::output_is_on(n)) << n;
  TakeReplies();
}

class TvlinkLimitSwitchTest : public ControllerTest {
 protected:
  // Opens the controller, sends @@ and puts six inputs on bits 0 to 5. The closing cycle sees them
  // all off, so a later SetInput counts as a rise. A failed ASSERT leaves only this helper, not
  // the calling test.
  void OpenReferenced() {
    Open();
    ASSERT_EQ(Command("@@\r"), "\r");
    const int32_t inputs[] = {229, 235, 239, 243, 254, 223};
    for (int32_t bit = 0; bit < 6; ++bit) AssignInput(inputs[bit], bit);
    Cycle();
  }
  tvlink::ControllerState& state() { return tvlink::controller_state(); }
};

TEST_F(TvlinkLimitSwitchTest, LimitSwitchDuringAMoveEmptiesTheRingOnce) {
  OpenReferenced();
  QueueSteps(3);
  SetInput(243, true);
  Cycle();
  EXPECT_EQ(TakeReplies(), "*033\r");
  EXPECT_EQ(tvlink::step_queue_fill(), 0u);
  EXPECT_FALSE(state().machine_referenced);
  EXPECT_TRUE(state().resync_request);
  // Input 243 is still on, but a second move raises no further error: the check needs the switch
  // to rise during a move.
  QueueSteps(2);
  Cycle();
  EXPECT_EQ(TakeReplies(), "");
}

TEST_F(TvlinkLimitSwitchTest, LimitSwitchWithEsrampRampsDownAndKeepsTheReference) {
  tvlink::set_param(tvlink::Param::ESRAMP, 1);
  OpenReferenced();
  QueueSteps(3);
  SetInput(243, true);
  Cycle();
  Cycle();
  EXPECT_EQ(TakeReplies(), "*033\r");
  // With ESRAMP the queued steps stay in the ring for ramping down, so the position remains known
  // and the reference is kept, unlike in the test above.
  EXPECT_TRUE(state().stop_request);
  EXPECT_TRUE(state().machine_referenced);
  EXPECT_GT(tvlink::step_queue_fill(), 0u);
  EXPECT_EQ(Command("@E\r"), "@E33\r");
}

TEST_F(TvlinkLimitSwitchTest, SwitchActiveBeforeTheMoveRaisesNothing) {
  OpenReferenced();
  // The switch rises while no steps are queued, so that rise is already used up when the move
  // starts.
  SetInput(243, true);
  Cycle();
  QueueSteps(3);
  Cycle();
  EXPECT_EQ(TakeReplies(), "");
}

TEST_F(TvlinkLimitSwitchTest, BothSwitchesOfAnAxisRaise62OncePerRise) {
  tvlink::set_param(tvlink::Param::ESRAMP, 1);
  OpenReferenced();
  QueueSteps(3);
  SetInput(229, true);
  Cycle();
  Cycle();
  EXPECT_EQ(TakeReplies(), "*062\r");
  // The single input 229 sets both X bits, 0x01 and 0x02, and this pair gives error 62 instead of
  // one for each switch.
  EXPECT_EQ(state().limit_switch_bits, 0x03);
}

TEST_F(TvlinkLimitSwitchTest, ReferenceRunAcceptsItsSwitchOnlyAtTheReferenceSwitch) {
  OpenReferenced();
  state().reference_run_active = true;
  state().reference_run_directions = 0x02;  // X minus
  QueueSteps(3);
  // In a minus X run input 239 is tolerated as long as 235 is on as well. When 235 falls and 239
  // stays on, the same switch raises 32, empties the ring and drops the reference.
  SetInput(235, true);
  SetInput(239, true);
  Cycle();
  EXPECT_EQ(TakeReplies(), "");
  SetInput(235, false);
  Cycle();
  EXPECT_EQ(TakeReplies(), "*032\r");
  EXPECT_EQ(tvlink::step_queue_fill(), 0u);
  EXPECT_FALSE(state().machine_referenced);
  state().reference_run_active = false;
}

TEST_F(TvlinkLimitSwitchTest, StopInputRaises40OncePerMove) {
  OpenReferenced();
  // The stop input does nothing at rest. Unlike a limit switch it needs no rise during the move:
  // being on when steps are queued is enough.
  SetInput(254, true);
  Cycle();
  EXPECT_EQ(TakeReplies(), "");
  QueueSteps(2);
  Cycle();
  Cycle();
  EXPECT_EQ(TakeReplies(), "*040\r");
  EXPECT_TRUE(state().stop_request);
  EXPECT_TRUE(state().machine_referenced);
  EXPECT_EQ(Command("@E\r"), "@E40\r");

  TakenEntry entry;
  // Takes the entries out as the step output would until none is left, which ends the move. The
  // next cycle clears error 40, and a new move raises it again with the input still on.
  while (take_entry(*tvlink::step_memory(), &entry)) {
  }
  Cycle();
  EXPECT_EQ(Command("@E\r"), "@E0\r");
  QueueSteps(2);
  Cycle();
  EXPECT_EQ(TakeReplies(), "*040\r");
}

TEST_F(TvlinkLimitSwitchTest, DriveFaultRaises14AndDropsTheReference) {
  OpenReferenced();
  // Input 223 was assigned after Open, so the flags are derived again to switch the drive-fault
  // watch on.
  tvlink::derive_option_flags();
  ASSERT_TRUE(state().drive_fault_watch);
  SetInput(223, true);
  QueueSteps(2);
  Cycle();
  Cycle();
  EXPECT_EQ(TakeReplies(), "*014\r");
  EXPECT_TRUE(state().stop_request);
  // Both this error and the stop input request a stop, but a drive fault also drops the reference.
  EXPECT_FALSE(state().machine_referenced);
}

}  // namespace
}  // namespace tvlink_test
