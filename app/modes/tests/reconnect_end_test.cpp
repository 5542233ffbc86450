// The link is lost under every machine mode, at every sub-step of its
// table, and comes back to a controller that restarted meanwhile
// (unreferenced, counting 0 where the machine stands, in mode 0). The
// activity the reconnect ends ends without a move of its own: from the
// completed connect on, no line that moves, homes or switches an output on
// leaves (the operator gives no command here), the ending is over within
// TOB + 3 s, and the controller refuses none of the program's lines (no
// error box follows a reconnect). So does the activity under which the
// controller restarts behind a link that stays up, once its status tells
// it. The states come from the code's own table (ModeTables), the sub-steps
// run past the highest any table uses.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/base/controller_status.h"
#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/base/state_stack.h"
#include "core/link/link_loss.h"
#include "core/link/offline_gate.h"
#include "modes/modes_install.h"
#include "modes/tests/mode_fixture.h"

namespace {

// Above the highest sub-step of every mode table (the pin test's 192).
constexpr int32_t kSubSteps = 256;
constexpr int32_t kReconnect_ms = 8000;
// After the ending, nothing moves by itself for this long either.
constexpr int32_t kQuietAfterRest_ms = 2000;

std::size_t RefusalCount(const std::string& transcript) {
  std::size_t count = 0;
  for (std::size_t at = transcript.find("< *"); at != std::string::npos; at = transcript.find("< *", at + 1)) ++count;
  return count;
}

// The last refused line of the transcript and its refusal.
std::string LastRefusal(const std::string& transcript) {
  const std::size_t refusal = transcript.rfind("< *");
  if (refusal == std::string::npos || refusal < 2) return "";
  const std::size_t line = transcript.rfind("> ", refusal - 1);
  return transcript.substr(line, transcript.find('\n', refusal) - line);
}

class ReconnectEndTest : public ModeTest {
 public:
  // From here the activity of `table` ends without a move of its own: no
  // line that moves, homes or switches an output on leaves, the ending is
  // over within TOB + 3 s, and the controller refuses none of the
  // program's lines. What went wrong, "" if nothing.
  std::string EndsWithoutMoves(const TModeTable& table) {
    const std::size_t linesBefore = sim_->Lines().size();
    const std::size_t refusalsBefore = RefusalCount(sim_->Transcript());
    const int32_t endLimit_ms = Param(param::TOB) + 3000;
    const int32_t placed = table.steps().Current();
    bool stepped = false;
    int32_t ended_ms = -1;
    for (int32_t since = 0; since < endLimit_ms + kQuietAfterRest_ms; since += 5) {
      ModeStep();
      stepped = stepped || table.steps().Current() != placed || !OnStack(table.state);
      if (ended_ms < 0 && !ActivityEndsWithoutMoves()) ended_ms = since;
      if (ended_ms >= 0 && since - ended_ms >= kQuietAfterRest_ms) break;
    }
    const std::vector<std::string> lines = sim_->Lines();
    bool asked = false;  // a line of the mode's own, not the keep-alive's
    for (std::size_t i = linesBefore; i < lines.size(); ++i) {
      if (LineActs(lines[i])) return "sent \"" + lines[i] + "\" on its own";
      asked = asked || lines[i] != "@X";
    }
    // A number no code of the mode serves stays as it is and asks nothing.
    const bool served = stepped || asked;
    if (served && (ended_ms < 0 || ended_ms > endLimit_ms)) return "still ending after TOB + 3 s";
    if (RefusalCount(sim_->Transcript()) != refusalsBefore) {
      std::string after;
      for (std::size_t i = linesBefore; i < lines.size(); ++i) after += lines[i] + "|";
      return "refused: " + LastRefusal(sim_->Transcript()) + " after " + after;
    }
    return "";
  }

  // The link lost in `state` at `subStep` comes back to a restarted
  // controller; what went wrong after the connect completed, "" if nothing.
  std::string ReconnectIn(const TModeTable& table, int32_t subStep) {
    PlaceModeAt(table.state, table.steps(), subStep);
    gOffline = 0;
    TakeLinkOffline();
    sim_->ClearLog();
    sim_->referenced = false;
    sim_->mode = 0;
    for (int32_t& position : sim_->positions) position = 0;
    int32_t elapsed = 0;
    for (; elapsed < kReconnect_ms && !LinkTakesActingLines(); elapsed += 5) ModeStep();
    if (!LinkTakesActingLines()) return "no reconnect";
    return EndsWithoutMoves(table);
  }

  // The link stays up and the controller restarts behind it (its power cut
  // for 50 ms) under `state` at `subStep`: only its status tells it. What
  // went wrong once that status was taken, "" if nothing; seen: the restart
  // was told so (not by a line of the activity that explains the loss, a
  // homing or a quick stop, nor through the link's loss).
  std::string RestartIn(const TModeTable& table, int32_t subStep, bool& seen) {
    ClearSubSteps();
    ResetStateStack();
    // At rest, a status reports the reference held: the program counts on it.
    sim_->referenced = true;
    for (int32_t ms = 0; ms < 3000 && !(gControllerCountsPositions && LastStatusReferenced()); ms += 5) ModeStep();
    if (!gControllerCountsPositions) return "never referenced at rest";
    StateStackOp(soPush, table.state);
    MarkCurrentStateStarted();
    table.steps().GoTo(subStep);
    sim_->Stall(10, true);
    for (int32_t ms = 0; ms < 3000 && gControllerCountsPositions && LastStatusReferenced(); ms += 5) ModeStep();
    seen = !gControllerCountsPositions && !gOffline;
    if (!seen) {
      // A line of the activity explained the loss (a homing, a quick stop),
      // or a watchdog of the activity took the link offline in the silence
      // (the reconnect's case, above): nothing here tells the restart. The
      // test goes on at rest.
      ClearSubSteps();
      ResetStateStack();
      for (int32_t ms = 0; ms < kReconnect_ms && !LinkTakesActingLines(); ms += 5) ModeStep();
      sim_->ClearLog();
      return "";
    }
    const std::string fault = EndsWithoutMoves(table);
    ClearSubSteps();
    ResetStateStack();
    for (int32_t ms = 0; ms < 3000 && gOffline; ms += 5) ModeStep();
    sim_->ClearLog();
    return fault;
  }
};

TEST_F(ReconnectEndTest, NoModeMovesByItselfAfterAReconnectAndEachComesToRest) {
  ConnectTo(true);
  int32_t cases = 0;
  int32_t failures = 0;
  for (const TModeTable& table : ModeTables()) {
    for (int32_t subStep = 0; subStep < kSubSteps && failures < 20; ++subStep) {
      ++cases;
      const std::string fault = ReconnectIn(table, subStep);
      if (fault.empty()) continue;
      ADD_FAILURE() << "state " << table.state << " sub-step " << subStep << ": " << fault;
      ++failures;
    }
  }
  ClearSubSteps();
  ResetStateStack();
  EXPECT_EQ(cases, static_cast<int32_t>(ModeTables().size()) * kSubSteps);
}

// The same restart behind a link that stays up (the controller's power cut
// for 50 ms): only its status tells it. From the status that shows it on,
// the activity ends as after a reconnect.
TEST_F(ReconnectEndTest, NoModeMovesByItselfAfterARestartTheLinkDidNotSeeAndEachComesToRest) {
  ConnectTo(true);
  int32_t seenCount = 0;
  int32_t failures = 0;
  for (const TModeTable& table : ModeTables()) {
    for (int32_t subStep = 0; subStep < kSubSteps && failures < 20; ++subStep) {
      bool seen = false;
      const std::string fault = RestartIn(table, subStep, seen);
      seenCount += seen ? 1 : 0;
      if (fault.empty()) continue;
      ADD_FAILURE() << "state " << table.state << " sub-step " << subStep << ": " << fault;
      ++failures;
    }
  }
  ClearSubSteps();
  ResetStateStack();
  EXPECT_GT(seenCount, static_cast<int32_t>(ModeTables().size()) * kSubSteps / 2);
}

}  // namespace
