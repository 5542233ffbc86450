// The link is lost under every machine mode, at every sub-step of its
// table, and the controller answers the polls of the offline link: the
// state the loss left behind steps on (the poll's answer is a reply to
// whatever it waits for), and the connect that the answer starts runs above
// it. From the loss until that connect has completed, no line that moves,
// homes or switches an output on reaches the controller, whichever state
// sends it. The states come from the code's own table (ModeTables), the
// sub-steps run past the highest any table uses; what is checked is what
// the controller received.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/base/state_stack.h"
#include "core/link/link_loss.h"
#include "core/link/offline_gate.h"
#include "core/params/macro_file.h"
#include "modes/modes_install.h"
#include "modes/tests/mode_fixture.h"

namespace {

// Above the highest sub-step of every mode table.
constexpr int32_t kHeldSubSteps = 1000;
// The offline link polls at once, the answer starts the connect a second
// later, and the connect reads the controller back within this time.
constexpr int32_t kHeldReconnect_ms = 8000;

class OfflineHoldTest : public ModeTest {
 public:
  // The link is lost in `state` at `subStep`; the states step until the
  // connect has completed. "" when nothing that acts went out before, else
  // the first such line.
  std::string LoseLinkIn(const TModeTable& table, int32_t subStep) {
    PlaceModeAt(table.state, table.steps(), subStep);
    gOffline = 0;
    TakeLinkOffline();
    sim_->ClearLog();
    for (int32_t elapsed = 0; elapsed < kHeldReconnect_ms; elapsed += 5) {
      ModeStep();
      if (!LinkTakesActingLines()) continue;
      const std::vector<std::string> lines = sim_->Lines();
      // The lines up to the connect's completion: the tick that completed it
      // sent nothing after its last query.
      for (const std::string& line : lines) {
        if (LineActs(line)) return line;
      }
      return "";
    }
    ADD_FAILURE() << "state " << table.state << " sub-step " << subStep << ": no reconnect";
    return "";
  }
};

TEST_F(OfflineHoldTest, NoModeActsBetweenTheLossAndTheCompletedConnect) {
  ConnectTo(true);
  int32_t cases = 0;
  int32_t failures = 0;
  for (const TModeTable& table : ModeTables()) {
    for (int32_t subStep = 0; subStep < kHeldSubSteps && failures < 20; ++subStep) {
      ++cases;
      const std::string line = LoseLinkIn(table, subStep);
      if (line.empty()) continue;
      ADD_FAILURE() << "state " << table.state << " sub-step " << subStep << " sent \"" << line << "\" offline";
      ++failures;
    }
  }
  ClearSubSteps();
  ResetStateStack();
  EXPECT_EQ(cases, static_cast<int32_t>(ModeTables().size()) * kHeldSubSteps);
}

// The macro before homing moves X; the controller falls silent after the
// move's line, the keep-alive takes the link offline (the macro ends, the
// macros being off offline), then the controller answers the offline poll.
// The homing the loss left behind takes that answer for the reply it waits
// for: its homing line is held back, and the homing ends, unreferenced, as
// an abort offline does. The connect that follows finds it gone.
TEST_F(OfflineHoldTest, AHomingTheLossLeftUnderItsMacroEndsWithoutHoming) {
  constexpr int32_t kMacroOption = 492;
  constexpr int32_t kMoveX = 1;
  sim_->config[kMacroOption] = 1;
  ClearMacroLists();
  AppendMacroNode(kBeforeHomingMacro, kMoveX, 20000, 0, 0);
  ConnectTo(false);
  SetParam(param::TOP, 5000);  // the keep-alive finds the silence first
  ScriptMoveUntilStop("$E4,x20000");
  StateStackOp(soPush, psHoming);
  for (int32_t elapsed = 0; elapsed < 5000 && sim_->CountLines("$E4,x20000") == 0; elapsed += 5) ModeStep();
  RunModes(500);
  ASSERT_TRUE(OnStack(psMacro));
  sim_->silent = true;
  for (int32_t elapsed = 0; elapsed < 5000 && !gOffline; elapsed += 5) ModeStep();
  ASSERT_TRUE(gOffline);
  ASSERT_TRUE(OnStack(psHoming));
  sim_->silent = false;
  const uint32_t refusals = OfflineRefusals();
  for (int32_t elapsed = 0; elapsed < 10000 && (gOffline || OnStack(psHoming) || OnStack(psCommand)); elapsed += 5) {
    ModeStep();
  }
  EXPECT_FALSE(gOffline);
  EXPECT_FALSE(OnStack(psHoming));
  EXPECT_FALSE(gMachineReferenced);
  EXPECT_EQ(OfflineRefusals() - refusals, 1u);
  EXPECT_EQ(sim_->CountLines("$HZXY"), 0) << LinesAfter(*sim_, "$E4,x20000");
}

}  // namespace
