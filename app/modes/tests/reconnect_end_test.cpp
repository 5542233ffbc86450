// The link is lost under every machine mode, at every sub-step of its
// table, and comes back to a controller that restarted meanwhile
// (unreferenced, counting 0 where the machine stands, in mode 0). The
// activity the reconnect ends ends without a move of its own: from the
// completed connect on, no line that moves, homes or switches an output on
// leaves (the operator gives no command here), the ending is over within
// TOB + 3 s, and the controller refuses none of the program's lines (no
// error box follows a reconnect). The states come from the code's own table
// (ModeTables), the sub-steps run past the highest any table uses.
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

}  // namespace
