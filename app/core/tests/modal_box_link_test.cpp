// A modal box opened inside the tick holds the tick: the ticks that come
// while it is open only advance the clock, and nothing is sent or read. That
// time is no silence of the controller: when the box closes, the keep-alive
// and the reply watchdogs count afresh, and the link stays online (an error
// box, such as a refused job file's, does not disconnect the control).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/controller_status.h"
#include "core/base/error_messages.h"
#include "core/base/ms_clock.h"
#include "core/base/state_stack.h"
#include "core/base/step_watchdog.h"
#include "core/base/ext_messages.h"
#include "core/base/protocol_trace.h"
#include "core/link/key_queue.h"
#include "core/link/link_loss.h"
#include "core/link/output_record.h"
#include "core/link/reply_parser.h"
#include "core/link/serial_link.h"
#include "core/program/dispatcher.h"
#include "core/program/system_tick.h"
#include "sim/fake_tvlink.h"
#include "testing/command_fixture.h"

namespace {

constexpr int32_t kBoxOpen_ms = 5000;
constexpr int32_t kSomeError = 41;  // "Kann keine Datei anlegen": changes no state

class ModalBoxLinkTest : public CommandTest {
 public:
  // The last position the position window was given for each axis.
  std::vector<std::string> ShownPositions() const {
    std::vector<std::string> last(4);
    for (const std::string& call : seams_.CallsStartingWith("UpdatePositionWindow ")) {
      const std::size_t axis = static_cast<std::size_t>(call[std::string("UpdatePositionWindow ").size()] - '0');
      if (axis < last.size()) last[axis] = call;
    }
    return last;
  }
  // The program's timer: the simulator runs, then the tick.
  void TimerTick() {
    sim_->Tick();
    SystemTick();
  }
  // One tick in which a state step shows an error box once, with the
  // simulator's log cleared before it; whileOpen runs while the box is open.
  void TickUnderABox(void (*whileOpen)(void*));
};

ModalBoxLinkTest* gTest = nullptr;
bool gBoxShown = false;

void ModalBoxLinkTest::TickUnderABox(void (*whileOpen)(void*)) {
  boxes_.SetWhileOpen(whileOpen, nullptr);
  gBoxShown = false;
  RegisterStateStep(psMachineType, [] {
    if (!gBoxShown) ShowError(kSomeError, 0, nullptr);
    gBoxShown = true;
    StateStackOp(soPop);
  });
  StateStackOp(soPush, psMachineType);
  sim_->ClearLog();
  TimerTick();
  boxes_.SetWhileOpen(nullptr, nullptr);
}

TEST_F(ModalBoxLinkTest, AnErrorBoxInsideTheTickDoesNotTakeTheLinkOffline) {
  Connect();
  ASSERT_FALSE(gOffline);
  gMsPerTick = 5;
  gTest = this;
  const int32_t before_ms = gMsClock;
  TickUnderABox([](void*) {
    for (int32_t open_ms = 0; open_ms < kBoxOpen_ms; open_ms += 5) gTest->TimerTick();
  });
  EXPECT_GE(MsSince(before_ms), kBoxOpen_ms);
  for (int32_t elapsed = 0; elapsed < 5000; elapsed += 5) {
    TimerTick();
    ASSERT_FALSE(gOffline) << elapsed << " ms after the box closed";
  }
  EXPECT_EQ(sim_->CountLines("@S"), 0);  // no new connect sequence
  EXPECT_GE(sim_->CountLines("@X"), 1);  // the keep-alive goes on
  gTest = nullptr;
}

// A reply watchdog that was waiting when the box opened counts its wait afresh
// once the box closed: the time the box held the tick is no silence of the
// controller, and a machine that stands was not stopped under it.
TStepWatchdog gWaiting;
bool gExpiredAfterTheBox = false;

TEST_F(ModalBoxLinkTest, AReplyWatchdogCountsAfreshAfterTheBox) {
  Connect();
  gMsPerTick = 5;
  gTest = this;
  gBoxShown = false;
  gExpiredAfterTheBox = false;
  gWaiting.Reset();
  boxes_.SetWhileOpen(
      [](void*) {
        for (int32_t open_ms = 0; open_ms < kBoxOpen_ms; open_ms += 5) gTest->TimerTick();
      },
      nullptr);
  // A sub-step machine that waits for a reply (limit 500 ms) and raises a box
  // while it waits; its next ticks go on waiting.
  RegisterStateStep(psMachineType, [] {
    constexpr int32_t kWaitingSubStep = 7;
    if (!gBoxShown) {
      gWaiting.Expired(kWaitingSubStep, 0);
      gBoxShown = true;
      ShowError(kSomeError, 0, nullptr);
      return;
    }
    if (gWaiting.Expired(kWaitingSubStep, 500)) gExpiredAfterTheBox = true;
  });
  sim_->ClearLog();
  StateStackOp(soPush, psMachineType);
  TimerTick();
  boxes_.SetWhileOpen(nullptr, nullptr);
  for (int32_t elapsed = 0; elapsed < 400; elapsed += 5) TimerTick();
  EXPECT_FALSE(gExpiredAfterTheBox);
  EXPECT_EQ(sim_->CountLines("@B"), 0);
  StateStackOp(soPop);
  gTest = nullptr;
}

// The first tick a box holds stops a motion that may run, once, and only
// where one may run. Without the machine modes nobody answers for their
// states: a state nobody answers for counts as moving, on a held tick as on
// the loss of the link.
TEST_F(ModalBoxLinkTest, AHeldTickStopsWhatNobodySaysStands) {
  Connect();
  gMsPerTick = 5;
  const auto heldTicks = [] {
    ++gTickBusy;
    for (int32_t held = 0; held < 3; ++held) SystemTick();
    --gTickBusy;
    SystemTick();  // the box closed
  };
  for (int32_t state : {psIdle, psFileLoaded, psHoming, psToolChange, psJob}) {
    SCOPED_TRACE(state);
    ResetStateStack();
    if (state != psIdle) StateStackOp(soPush, state);
    const bool standing = state == psIdle || state == psFileLoaded;
    sim_->ClearLog();
    const uint32_t stopsBefore = HeldTickStops();
    heldTicks();
    EXPECT_EQ(sim_->CountLines("@B"), standing ? 0 : 1);
    EXPECT_EQ(HeldTickStops() - stopsBefore, standing ? 0u : 1u);
    // The tick after the box gave up the state that has no step here.
    ResetStateStack();
    if (state != psIdle) StateStackOp(soPush, state);
    sim_->ClearLog();
    gOffline = 0;
    TakeLinkOffline();
    // The job stops itself (StopJobOnLinkLoss), which the job code does.
    if (state != psJob) {
      EXPECT_EQ(sim_->CountLines("@B"), standing ? 0 : 1);
    }
  }
  ResetStateStack();
}

// A box of any length stays watched: under a box held for minutes, with a
// controller that answers the keep-alive all along (far more than the
// receive ring holds), the link stays online; a controller that then falls
// silent is found lost within the link's 1500 ms, under the box, and the
// spindle the program knows on goes off with it.
TEST_F(ModalBoxLinkTest, ALongBoxStaysWatched) {
  struct TCase {
    int32_t open_s;
    bool diesUnderTheBox;
  };
  for (const TCase c : {TCase{30, false}, TCase{300, false}, TCase{150, true}}) {
    SCOPED_TRACE(std::to_string(c.open_s) + " s, dies " + std::to_string(c.diesUnderTheBox));
    TearDown();
    SetUp();
    Connect();
    ASSERT_FALSE(gOffline);
    gMsPerTick = 5;
    SendCommand(Link(), "@Q242,1\r");  // the spindle, kept on as at a program pause
    gTest = this;
    static TCase current;
    static int32_t silentFor_ms;
    current = c;
    silentFor_ms = -1;
    TickUnderABox([](void*) {
      for (int32_t open_ms = 0; open_ms < current.open_s * 1000; open_ms += 5) {
        gTest->TimerTick();
        ASSERT_FALSE(gOffline) << open_ms << " ms into the box";
      }
      if (!current.diesUnderTheBox) return;
      gTest->sim_->mute = true;
      for (silentFor_ms = 0; silentFor_ms < 60000 && !gOffline; silentFor_ms += 5) gTest->TimerTick();
    });
    // The keep-alive went on under the box: for the longer ones far more
    // answers than the ring holds.
    EXPECT_GE(sim_->CountLines("@X"), c.open_s * 1000 / 760);
    if (c.open_s >= 150) {
      EXPECT_GT(sim_->CountLines("@X"), 512 / 5);
    }
    if (c.diesUnderTheBox) {
      EXPECT_TRUE(gOffline);
      EXPECT_LE(silentFor_ms, 1500 + 2 * 5) << "the silent controller was found late";
      EXPECT_GE(sim_->CountLines("@Q242,0"), 1) << "the spindle stayed on";
      EXPECT_FALSE(OutputKnownOn(242));
    } else {
      for (int32_t elapsed = 0; elapsed < 3000; elapsed += 5) {
        TimerTick();
        ASSERT_FALSE(gOffline) << elapsed << " ms after the box closed";
      }
      EXPECT_TRUE(OutputKnownOn(242));
    }
  }
  gTest = nullptr;
}

// The hood that opens after a box has been open longer than the ring
// holds is seen under it as at its start: its stop runs at once, the
// spindle off, and the link stays online.
TEST_F(ModalBoxLinkTest, TheHoodStaysWatchedUnderALongBox) {
  Connect();
  gMsPerTick = 5;
  sim_->AssignHood(false);
  SendCommand(Link(), "@Q242,1\r");
  gTest = this;
  static int32_t offAfter_ms;
  offAfter_ms = -1;
  TickUnderABox([](void*) {
    for (int32_t open_ms = 0; open_ms < 150000; open_ms += 5) gTest->TimerTick();
    gTest->sim_->ClearLog();
    gTest->sim_->OpenHood();
    for (offAfter_ms = 0; offAfter_ms < 5000 && gTest->sim_->CountLines("@Q242,0") == 0; offAfter_ms += 5) {
      gTest->TimerTick();
    }
    for (int32_t open_ms = 0; open_ms < 3000; open_ms += 5) gTest->TimerTick();
  });
  EXPECT_GE(offAfter_ms, 0);
  EXPECT_LE(offAfter_ms, 50) << "the spindle stayed on with the hood open";
  EXPECT_FALSE(gOffline);
  EXPECT_FALSE(OutputKnownOn(242));
  gTest = nullptr;
}

// What the controller sent under a box, however much more than the ring
// holds, leaves the parse after the box where parsing every byte leaves it:
// the last reply, every position, status, element, error and event flag,
// the hood's opening and its state, the keys and the external messages.
struct TParsed {
  std::string lastReply;
  std::vector<int32_t> values;
  std::vector<int32_t> keys;
  bool operator==(const TParsed&) const = default;
};

void ClearParsed() {
  for (int32_t& position : gMachinePos) position = 0;
  gPositionArrived = gMachineMoving = gControllerBusy = gMachineReferenced = gReplyArrived = 0;
  gControllerCountsPositions = 0;
  gReportedElement = gControllerError = 0;
  gEvMoveDone = gEvJobSignal2 = gEvJobSignal3 = gEvHomingDone = gEvProbeTouched = gEvProbeReleased = 0;
  gHoodOpen = 0;
  TakeHoodOpened();
  ClearKeys();
  for (int32_t k = 1; k <= kExtMessageCount; ++k) ExtMessage(k).active = 0;
}

TParsed Parsed() {
  TParsed parsed;
  parsed.lastReply = LastReply();
  parsed.values = {gMachinePos[0], gMachinePos[1], gMachinePos[2],   gMachinePos[3],    gPositionArrived,
                   gMachineMoving, gControllerBusy, gMachineReferenced, gControllerCountsPositions,
                   gReportedElement, gControllerError, gReplyArrived, gEvMoveDone,     gEvJobSignal2,
                   gEvJobSignal3,  gEvHomingDone,   gEvProbeTouched,    gEvProbeReleased, gHoodOpen,
                   TakeHoodOpened() ? 1 : 0};
  for (int32_t k = 1; k <= kExtMessageCount; ++k) parsed.values.push_back(ExtMessage(k).active);
  while (KeyAvailable()) parsed.keys.push_back(NextKey());
  return parsed;
}

// A controller's chatter: the rest of a reply begun before the box, the
// keep-alive's answers (the reference reported once, beyond the ring) in
// between every other kind of line and event, a reply longer than any
// buffer, a position line that runs on; now and then a key, and a line that
// the parse splits in two; last a reply longer than its buffer.
std::vector<std::string> Chatter() {
  std::vector<std::string> chunks = {"34\r"};
  const char* const answers[] = {"@X01\r", "@X11\r", "@X00\r"};
  for (int32_t n = 0; n < 400; ++n) {
    chunks.push_back(n == 200 ? "@X05\r" : answers[n % 3]);
    if (n % 97 == 13) chunks.push_back("=" + std::to_string(100 + n) + "\r");
    if (n % 131 == 29) chunks.push_back("AB=48\x02" "1\rCD\r");
    switch (n % 19) {
      case 1: chunks.push_back("@PX" + std::to_string(n) + "\r"); break;
      case 3: chunks.push_back("@PZ-" + std::to_string(n) + "\r@PQ\r"); break;
      case 5: chunks.push_back("@N" + std::to_string(n / 5) + "\r"); break;
      case 7: chunks.push_back(n < 300 ? "*21\r" : "*30\r"); break;
      case 9: chunks.push_back(std::string(1, static_cast<char>(1 + n % 7)) + "\r"); break;
      case 11: chunks.push_back(n < 200 ? "\x08" : "\x09"); break;
      case 15: chunks.push_back(n < 200 ? "!Y" + std::to_string(n) + "\r" : "\r"); break;
      case 17: chunks.push_back(std::string(150, 'a') + "\r"); break;
      case 18: chunks.push_back("!X" + std::string(300, '7') + "\r=48\r"); break;
      default: chunks.push_back("\r"); break;
    }
  }
  chunks.push_back("@PU77\r\x08@X10\r" + std::string(120, 'b') + "\r");
  return chunks;
}

TEST_F(ModalBoxLinkTest, TheParseAfterALongBoxSeesWhatEveryByteWouldHaveShown) {
  StartProtocolTrace(programDir_ + "TORVIK.PRO", "v");
  Connect();
  sim_->mute = true;  // only the bytes below come from the controller
  gMsPerTick = 5;
  gExtMessagesEnabled = 1;
  std::string all;
  for (const std::string& chunk : Chatter()) all += chunk;
  ASSERT_GT(all.size(), 8u * 512u);
  // Every byte parsed as it came, after a reply begun ("@PY12", its rest
  // the chatter's first bytes); the position window open.
  gPositionWindowOpen = 1;
  ClearParsed();
  fake_tvlink::QueueReply("@PY12");
  PollController();
  fake_tvlink::QueueReply(all);
  for (int32_t poll = 0; poll < 100; ++poll) PollController();
  TParsed expected = Parsed();
  expected.values.push_back(static_cast<int32_t>(ShownPositions().size()));
  const std::vector<std::string> shownExpected = ShownPositions();
  // The same bytes under a box, a chunk a tick; then the parse after it.
  ClearParsed();
  seams_.calls.clear();
  fake_tvlink::QueueReply("@PY12");
  PollController();
  StartSupervisionUnderBox();
  for (const std::string& chunk : Chatter()) {
    fake_tvlink::QueueReply(chunk);
    AdvanceMsClock(5);
    ASSERT_FALSE(LinkSilentUnderBox());
  }
  for (int32_t poll = 0; poll < 100; ++poll) PollController();
  TParsed after = Parsed();
  after.values.push_back(static_cast<int32_t>(ShownPositions().size()));
  EXPECT_EQ(ShownPositions(), shownExpected);
  EXPECT_EQ(after.lastReply, expected.lastReply);
  EXPECT_EQ(after.values, expected.values);
  EXPECT_EQ(after.keys, expected.keys);
  EXPECT_EQ(expected.values[19], 1);  // the hood's opening was among them
  EXPECT_EQ(expected.values[1], 1234);  // the reply begun before the box
  EXPECT_EQ(expected.values[10], 30);   // the last controller error
  StopProtocolTrace();
  EXPECT_TRUE(TraceHas("Under the box")) << "the ring never filled";
}

// An error that takes the reference, read under a long box among errors
// that repeat one another, still explains the loss the statuses after it
// show once the box is closed: no restart the link did not see is taken
// from it.
TEST_F(ModalBoxLinkTest, AnErrorTakingTheReferenceUnderALongBoxStillExplainsItsLoss) {
  StartProtocolTrace(programDir_ + "TORVIK.PRO", "v");
  Connect();
  sim_->mute = true;  // only the bytes below come from the controller
  gMsPerTick = 5;
  std::vector<std::string> chunks = {"@X05\r", "*62\r"};
  for (int32_t n = 0; n < 400; ++n) chunks.push_back("@X01\r*21\r");
  StartSupervisionUnderBox();
  for (const std::string& chunk : chunks) {
    fake_tvlink::QueueReply(chunk);
    AdvanceMsClock(5);
    ASSERT_FALSE(LinkSilentUnderBox());
  }
  for (int32_t poll = 0; poll < 100; ++poll) PollController();
  EXPECT_FALSE(gMachineReferenced);
  EXPECT_TRUE(gControllerCountsPositions);
  EXPECT_FALSE(TraceHas("it restarted"));
  StopProtocolTrace();
  EXPECT_TRUE(TraceHas("Under the box")) << "the ring never filled";
}

// A watchdog counts its wait afresh after RestartStepWatchdogs, whatever
// time passed before; later it expires as before.
TEST(StepWatchdogRestart, TheWaitCountsFromTheRestart) {
  ResetMsClock();
  TStepWatchdog watchdog;
  EXPECT_FALSE(watchdog.Expired(7, 0));
  AdvanceMsClock(4000);
  RestartStepWatchdogs();
  EXPECT_FALSE(watchdog.Expired(7, 3000));
  AdvanceMsClock(3000);
  EXPECT_FALSE(watchdog.Expired(7, 3000));
  AdvanceMsClock(1);
  EXPECT_TRUE(watchdog.Expired(7, 3000));
}

}  // namespace
