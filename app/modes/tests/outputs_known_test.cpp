// Outputs are known where they switch: an output a line switched on, whoever
// sent it (here a session macro's output command, which no switch of the
// program's own records), goes off when the protective hood opens, when the
// link is lost and when the program ends; the collet keeps the tool. With the
// hood open such a switch-on never leaves: the line is held back, error 12
// shows once and the macro ends.
#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/base/controller_status.h"
#include "core/base/job_outputs.h"
#include "core/base/param_table.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/link/link_loss.h"
#include "core/link/output_record.h"
#include "core/params/macro_file.h"
#include "modes/manual/manual_state.h"
#include "modes/tests/mode_fixture.h"

namespace {

constexpr int32_t kMacroOption = 492;
constexpr int32_t kOutputOnOpcode = 35;
constexpr int32_t kMoveXOpcode = 1;

enum class TStop { HoodOpens, LinkLost, Leaving };

class OutputsKnownTest : public ModeTest {
 public:
  void Fresh() {
    TearDown();
    SetUp();
    sim_->config[kMacroOption] = 1;
    ClearMacroLists();
    ConnectTo(true);
    SetParam(param::TOP, 5000);  // the keep-alive finds a silence first
    ASSERT_TRUE(gMacrosAvailable);
    boxes_.Clear();
  }
  // The session-start macro runs these commands to its end.
  void RunSessionMacro(std::initializer_list<std::array<int32_t, 2>> commands) {
    ClearMacroList(kSessionStartMacro);
    for (const auto& [opcode, a] : commands) AppendMacroNode(kSessionStartMacro, opcode, a, 0, 0);
    gMacroNumber = kSessionStartMacro;
    StateStackOp(soPush, psMacro);
    ASSERT_TRUE(RunUntilGone(psMacro, 5000));
  }
  std::string Received() const {
    std::string lines;
    for (const std::string& line : sim_->Lines()) lines += line + "|";
    return lines;
  }
  // The stop; true when it came about.
  bool Stop(TStop stop) {
    switch (stop) {
      case TStop::HoodOpens:
        sim_->OpenHood();
        RunModes(100);
        return gHoodOpen != 0;
      case TStop::LinkLost:
        sim_->silent = true;
        for (int32_t elapsed = 0; elapsed < 5000 && !gOffline; elapsed += 5) ModeStep();
        return gOffline != 0;
      case TStop::Leaving:
        StopOnLeaving();
        return true;
    }
    return false;
  }
};

// Every kind of output (the spindle, the coolant, the dosing, an M-code
// output, a pin of the port) and every stop: the output goes off at once.
// The collet is switched by none of them.
TEST_F(OutputsKnownTest, AnOutputAMacroSwitchedOnGoesOffWithEveryStop) {
  const int32_t outputs[] = {NamedOutput(kSpindle), NamedOutput(kCoolant), NamedOutput(kDosing), 100, 5,
                             NamedOutput(kCollet)};
  int32_t cases = 0;
  for (const int32_t output : outputs) {
    for (const TStop stop : {TStop::HoodOpens, TStop::LinkLost, TStop::Leaving}) {
      SCOPED_TRACE("output " + std::to_string(output) + ", stop " + std::to_string(static_cast<int32_t>(stop)));
      Fresh();
      const std::string on = "@Q" + std::to_string(output) + ",1";
      const std::string off = "@Q" + std::to_string(output) + ",0";
      RunSessionMacro({{kOutputOnOpcode, output}});
      ASSERT_EQ(sim_->CountLines(on), 1);
      ASSERT_TRUE(sim_->outputStates[output]);
      sim_->ClearLog();
      ASSERT_TRUE(Stop(stop));
      if (output == NamedOutput(kCollet)) {
        EXPECT_EQ(sim_->CountLines("@Q248"), 0);
        EXPECT_TRUE(sim_->outputStates[output]);
      } else {
        EXPECT_EQ(sim_->CountLines(off), 1) << Received();
        EXPECT_FALSE(sim_->outputStates[output]);
        EXPECT_FALSE(OutputKnownOn(output));
      }
      ++cases;
    }
  }
  EXPECT_EQ(cases, 18);
}

// With the hood open from the start the macro's switch-on of the spindle
// and of the coolant never leaves: error 12 once, the macro ends at its
// first switch-on (the next command, a move, never goes), and nothing is
// known on.
TEST_F(OutputsKnownTest, WithTheHoodOpenAMacroSwitchesNothingOnAndEnds) {
  for (const int32_t output : {NamedOutput(kSpindle), NamedOutput(kCoolant), NamedOutput(kCollet), 100}) {
    SCOPED_TRACE(output);
    Fresh();
    gHoodOpen = 1;
    StartTranscript();
    RunSessionMacro({{kOutputOnOpcode, output}, {kMoveXOpcode, 5000}, {kOutputOnOpcode, NamedOutput(kCoolant)}});
    EXPECT_TRUE(sim_->OutputOnLines().empty());
    EXPECT_TRUE(sim_->MotionLines().empty());
    ASSERT_EQ(boxes_.Shown().size(), 1u);
    EXPECT_EQ(boxes_.Shown()[0].text, "Schutzhaube nicht geschlossen");
    EXPECT_NE(Transcript().find("Macro canceled: protective hood open"), std::string::npos) << Transcript();
    EXPECT_NE(Transcript().find("Protective hood open, not sent: @Q" + std::to_string(output) + ",1"),
              std::string::npos);
    EXPECT_FALSE(OutputKnownOn(output));
    EXPECT_FALSE(gOffline);
    gHoodOpen = 0;
  }
}

// A mode's line the hood holds back (here the manual mode's, sent past its
// own check): the sender learns it (false), error 12 shows, and the mode
// stops as on the hood's opening before its next step; nothing moved.
TEST_F(OutputsKnownTest, AModesLineTheHoodHoldsStopsTheModeAsTheHoodsOpening) {
  Fresh();
  gHoodOpen = 1;
  sim_->ClearLog();
  EXPECT_FALSE(ManualSteps().ClearAndSend("$E80,x1000\r"));
  EXPECT_TRUE(sim_->Lines().empty());
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "Schutzhaube nicht geschlossen");
  EXPECT_TRUE(TakeHoodOpened());
  EXPECT_TRUE(ManualSteps().ClearAndSend("$L84,x1\r", TMotion::SlowJog));
  EXPECT_EQ(boxes_.Shown().size(), 1u);
  gHoodOpen = 0;
}

}  // namespace
