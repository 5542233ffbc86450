// The boundary between two sessions of the link: nothing the host sent in
// one session, and nothing its controller had not finished, is executed or
// answered in the next (the host sees a new session as a new controller).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <type_traits>

#include "base/axis_setup.h"
#include "base/controller_state.h"
#include "controller/controller_modes.h"
#include "mode_fixture.h"
#include "modes/homing/mode1_homing.h"
#include "steps/step_queue.h"
#include "tvlink/tv_comm.h"

namespace tvlink_test {
namespace {

class TvlinkSessionBoundaryTest : public ModeTest {
 protected:
  // Closes the session and opens the next one.
  void Reopen() {
    Close();
    Open();
    Output(tvlink::kStepRingSlots);  // the start-up's own wait entry
  }
};

// What a session can leave in the link when its controller stops answering
// (or the host closes at once): the new session answers its own lines, and
// only them.
TEST_F(TvlinkSessionBoundaryTest, NothingLeftInTheLinkReachesTheNextSession) {
  const struct {
    const char* left;
    bool taken_by_a_cycle;  // the controller took the bytes, but no line was whole
  } cases[] = {
      {"@LX\r@V\r@Y\r", false},  // "@" lines no cycle took
      {"@P", false},             // an "@" line begun: the link routes the rest
      {"@P", true},              // the master commands hold the start of a line
      {"&", true},               // mode 0 holds the start of a line
      {"#X\r&", false},          // mode lines no cycle took
  };
  for (const auto& c : cases) {
    Open();
    tv_comm_puts(c.left);
    if (c.taken_by_a_cycle) {
      Cycle();
      ASSERT_EQ(TakeReplies(), "") << c.left;
    }
    Reopen();
    // A mode line first: the link must not route it as the rest of an "@"
    // line of the last session.
    EXPECT_EQ(Command("#X\r"), "\r") << c.left;
    EXPECT_EQ(Command("@@\r"), "\r") << c.left;
    for (int i = 0; i < 5; ++i) Cycle();
    EXPECT_EQ(TakeReplies(), "") << c.left;
    Close();
  }
}

// A stop or resynchronisation that no mode took before the session ended (a
// stop asked for in mode 0, the resynchronisation a driver closed under the
// controller asks for) would cut the next session's first move short.
TEST_F(TvlinkSessionBoundaryTest, ARequestOfTheLastSessionLeavesTheFirstMoveWhole) {
  const struct {
    const char* name;
    std::function<void()> leave;
  } cases[] = {
      {"stop", [this] { ASSERT_EQ(Command("@D04\r"), "\r"); }},
      {"resync", [] { tvlink::controller_state().resync_request = true; }},
  };
  for (const auto& c : cases) {
    Open();
    c.leave();
    Reopen();
    // The mode and the move in one cycle, as a host that sends them at once.
    tv_comm_puts("@M1\r$E1,X3000\r");
    Cycle();
    EXPECT_EQ(TakeReplies(), "\r\r") << c.name;
    RunUntil([] { return tvlink::mode1_state() == 0 && tvlink::step_queue_fill() == 0; });
    EXPECT_EQ(tvlink::get_axis_position(0), tvlink::units_to_steps(3000, 0)) << c.name;
    Close();
  }
}

// The controller's state starts each session as it starts the first, whatever
// the session before left in any field of it (a field added later among
// them, which no reset lists); only the spindle override is kept for the
// library's life.
TEST_F(TvlinkSessionBoundaryTest, NoFieldOfTheLastSessionsStateReachesTheNext) {
  Open();
  const tvlink::ControllerState first_start = tvlink::controller_state();
  Close();
  static_assert(std::is_trivially_copyable_v<tvlink::ControllerState>);
  // Every byte of every field set, as a session may leave it (a true flag,
  // counts and positions of 0x01010101).
  std::memset(static_cast<void*>(&tvlink::controller_state()), 0x01, sizeof(tvlink::ControllerState));
  ASSERT_NE(tvlink::controller_state(), first_start);
  tvlink::spindle_override() = 200;
  Open();
  EXPECT_EQ(tvlink::controller_state(), first_start);
  EXPECT_EQ(tvlink::spindle_override(), 200);
  EXPECT_EQ(Command("@OS\r"), "@OS156\r");
  Close();
}

// Every mode of the table forgets a line begun when the link closes: a
// line of its own in the next session is answered as in a fresh one.
TEST_F(TvlinkSessionBoundaryTest, EveryModeForgetsALineBegunInTheLastSession) {
  // A whole line of each mode and its answer.
  const std::map<int32_t, std::pair<std::string, std::string>> own_line = {
      {0, {"#X\r", "\r"}},
      {1, {"$C\r", "\r"}},
      {2, {"E\r", ""}},
      {4, {"!G1\r", "\r"}},
  };
  int32_t modes = 0;
  for (int32_t mode = 0; mode < tvlink::kModeTableSize; ++mode) {
    const tvlink::ControllerModeHandlers* handlers = tvlink::controller_mode_handlers(mode);
    if (handlers->interpret == nullptr) continue;
    ++modes;
    const auto line = own_line.find(mode);
    ASSERT_NE(line, own_line.end()) << "mode " << mode << " has no line in this test";
    OpenInMode(mode);
    tv_comm_puts("Q");
    Cycle();
    ASSERT_EQ(TakeReplies(), "") << mode;
    Close();
    OpenInMode(mode);
    EXPECT_EQ(Command(line->second.first), line->second.second) << "mode " << mode;
    Close();
  }
  EXPECT_EQ(modes, 4);
}

}  // namespace
}  // namespace tvlink_test
