// Link supervision, receive ring, reply parser and key queue.
#include <cstdio>
#include <string>
#include <vector>

#include "core/base/controller_status.h"
#include "core/base/error_messages.h"
#include "core/base/ext_messages.h"
#include "core/base/ms_clock.h"
#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/base/session_log.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/link/key_queue.h"
#include "core/link/reply_parser.h"
#include "core/link/serial_link.h"
#include "core/program/dispatcher.h"
#include "core/seams/main_view.h"
#include "sim/fake_tvlink.h"
#include "sim/pty_controller.h"
#include "testing/core_fixture.h"

namespace {

class ReplyParserTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    UseFakeLibrary();
    InitCOMPort();
    StateStackOp(soPop);  // leave the connect sequence out of these tests
    fake_tvlink::TakeSent();
  }
  // The controller sends bytes; one poll takes and parses them.
  void Receive(std::string_view bytes) {
    fake_tvlink::QueueReply(bytes);
    PollController();
  }
  // Polls with the clock set to ms, returning what was sent.
  std::string PollAt(int32_t ms) {
    gMsClock = ms;
    PollController();
    return fake_tvlink::TakeSent();
  }
  std::vector<int32_t> DrainKeys() {
    std::vector<int32_t> keys;
    while (KeyAvailable()) keys.push_back(NextKey());
    return keys;
  }

};

TEST_F(ReplyParserTest, KeepAliveAfter750msWithoutSending) {
  GoOnline();
  gLastSendTime = 1000;
  gLastReplyTime = 1000;
  EXPECT_EQ(PollAt(1750), "");
  EXPECT_EQ(PollAt(1751), "@X\r");
  EXPECT_EQ(gLastSendTime, 1751);
  EXPECT_EQ(PollAt(2000), "");  // the keep-alive itself counts as sending
}

TEST_F(ReplyParserTest, OfflineAfter1500msWithoutReply) {
  GoOnline();
  gLastReplyTime = 0;
  gLastSendTime = 1400;
  PollAt(1500);
  EXPECT_FALSE(gOffline);
  Receive("\r");  // an acknowledgement keeps it online
  EXPECT_EQ(gLastReplyTime, 1500);
  PollAt(3000);
  EXPECT_FALSE(gOffline);
  PollAt(3001);
  EXPECT_TRUE(gOffline);
  EXPECT_EQ(RecordingView().PanelText(0), "offline");
  EXPECT_EQ(RecordingView().Enabled(TViewForm::MainWindow, "SIGNALTEST1"), 0);
  EXPECT_EQ(RecordingView().Enabled(TViewForm::MainWindow, "rehoming"), 0);
  EXPECT_EQ(RecordingView().Enabled(TViewForm::ParamDialog, "wartenaufspindel"), 0);
}

TEST_F(ReplyParserTest, OfflinePollsAndReconnectsWhenAnswered) {
  ASSERT_TRUE(gOffline);
  gLastOfflinePoll = 0;
  EXPECT_EQ(PollAt(2000), "");
  EXPECT_EQ(PollAt(2001), "@M\r");
  EXPECT_EQ(PollAt(4001), "");
  EXPECT_EQ(PollAt(4002), "@M\r");  // unanswered: polled again

  fake_tvlink::QueueReply("\r");
  PollAt(5002);  // the answer arrives, but 1000 ms have not passed
  EXPECT_EQ(gProgramState, psIdle);
  PollAt(5003);
  EXPECT_EQ(gProgramState, psCommand);
  EXPECT_EQ(gCommandNumber, 2);
}

// A state the loss left behind sets the reply flag itself (the digitizing
// window's probe input, a macro's commands): no controller answered, and
// no connect starts for it.
TEST_F(ReplyParserTest, AReplyFlagNoControllerSetStartsNoReconnect) {
  ASSERT_TRUE(gOffline);
  gLastOfflinePoll = 0;
  EXPECT_EQ(PollAt(2001), "@M\r");
  gReplyArrived = 1;
  PollAt(3002);
  EXPECT_EQ(gProgramState, psIdle);
}

TEST_F(ReplyParserTest, SupervisionSurvivesTheWrapOfTheMillisecondClock) {
  GoOnline();
  gLastSendTime = INT32_MAX - 100;
  gLastReplyTime = INT32_MAX - 100;
  EXPECT_EQ(PollAt(INT32_MAX), "");
  AdvanceMsClock(600);  // now past the wrap, 700 ms after the last send
  PollController();
  EXPECT_EQ(fake_tvlink::TakeSent(), "");
  AdvanceMsClock(51);
  PollController();
  EXPECT_EQ(fake_tvlink::TakeSent(), "@X\r");
  EXPECT_FALSE(gOffline);
  AdvanceMsClock(750);
  PollController();
  EXPECT_TRUE(gOffline);
}

TEST_F(ReplyParserTest, EventBytesSetTheirFlags) {
  struct Case {
    char byte;
    uint8_t* flag;
  };
  for (const Case& c : {Case{1, &gEvMoveDone}, Case{2, &gEvJobSignal2}, Case{3, &gEvJobSignal3},
                        Case{4, &gEvHomingDone}, Case{6, &gEvProbeTouched}, Case{7, &gEvProbeReleased}}) {
    *c.flag = 0;
    Receive(std::string(1, c.byte));
    EXPECT_EQ(*c.flag, 1) << int(c.byte);
  }
  Receive("\x08");
  EXPECT_TRUE(gHoodOpen);
  Receive("\x09");
  EXPECT_FALSE(gHoodOpen);
  EXPECT_FALSE(gReplyArrived);  // no event byte counts as a reply
}

TEST_F(ReplyParserTest, EventBytesBetweenRepliesLeaveTheRepliesWhole) {
  Receive("@X05\r\x01@N12\r\x03");
  EXPECT_TRUE(gEvMoveDone);
  EXPECT_TRUE(gEvJobSignal3);
  EXPECT_EQ(gReportedElement, 12);
  EXPECT_STREQ(LastReply(), "@N12\r");
}

TEST_F(ReplyParserTest, Byte5IsEchoedOnlyWithRep5) {
  Receive("\x05");
  EXPECT_EQ(fake_tvlink::TakeSent(), "");
  gParamTable[param::REP5].value = 1;
  Receive("\x05");
  EXPECT_EQ(fake_tvlink::TakeSent(), "\x05");
}

// The parser only latches the opened hood; the dispatcher's next step stops
// what runs, before the running state's own step. A command chain or a
// question on top owns no motion: the state below it answers.
TEST_F(ReplyParserTest, HoodOpenIsLatchedAndTheDispatcherStopsTheRunningActivity) {
  struct Case {
    std::vector<int32_t> states;  // pushed in order on top of psIdle, each running
    bool moving;
    std::string expected;
  };
  const Case cases[] = {
      {{psJob}, false, "CancelJob"},
      {{psHoming}, false, "AbortHoming"},
      {{psManual}, false, "StopManualOnHood"},
      // The motor test also in the pause between its moves, when the
      // controller reports no motion.
      {{psSpecial}, false, "StopMotorTest"},
      {{psSpecial}, true, "StopMotorTest"},
      {{psJoystickMove}, false, "StopJoystickOnHood"},
      {{psJob, psMacro}, false, "CancelJob"},
      {{psToolChange, psMacro}, false, "AbortToolChange"},
      {{psHoming, psMacro}, false, "AbortHoming"},  // macros 5 and 6
      {{psMacro}, false, "CancelMacro"},
      {{psCommand, psMacro}, false, "CancelMacro"},  // the session-start macro
      {{psPositionMove}, false, "AbortPositionMove"},
      {{psToolChange}, false, "AbortToolChange"},
      {{psDigitize}, false, "AbortDigitize"},
      {{psTeachIn}, false, ""},
      {{}, false, ""},
      {{psJob, psCommand}, false, "CancelJob"},
      {{psJob, psMacro, psCommand}, false, "CancelJob"},
      {{psHoming, psCommand, psCommand}, false, "AbortHoming"},
      {{psToolChange, psQuestion}, false, "AbortToolChange"},
      {{psManual, psQuestion}, false, "StopManualOnHood"},
      {{psCommand}, false, ""},
      {{psQuestion}, false, ""},
  };
  for (const Case& c : cases) {
    ResetStateStack();
    MarkCurrentStateStarted();
    for (int32_t state : c.states) {
      StateStackOp(soPush, state);
      MarkCurrentStateStarted();
    }
    gMachineMoving = c.moving;
    seams_.calls.clear();
    Receive("\x08");
    EXPECT_TRUE(gHoodOpen);
    EXPECT_TRUE(seams_.calls.empty());
    const int32_t top = gProgramState;
    RunStateStep();
    TCallLog aborts = seams_.calls;
    std::erase(aborts, "RefreshPositionWindow");  // the idle duty
    EXPECT_EQ(aborts.empty() ? "" : aborts.front(), c.expected) << "top state " << top;
    EXPECT_LE(aborts.size(), 1u);
    seams_.calls.clear();
    RunStateStep();  // taken once
    EXPECT_TRUE(seams_.CallsStartingWith(c.expected.empty() ? "-" : c.expected).empty());
  }
}

TEST_F(ReplyParserTest, KeyLines) {
  struct Case {
    const char* line;
    std::vector<int32_t> queued;
  };
  const Case cases[] = {
      {"=123\r", {123}}, {"=12\r", {}},   {"=001\r", {}},   {"=002\r", {2}},
      {"=819\r", {819}}, {"=820\r", {}},  {"=999\r", {}},   {"=1234\r", {}},
      {"=12a\r", {}},    {"=\r", {}},
  };
  for (const Case& c : cases) {
    Receive(c.line);
    EXPECT_EQ(DrainKeys(), c.queued) << c.line;
    EXPECT_FALSE(gReplyArrived) << c.line;
  }
}

TEST_F(ReplyParserTest, MalformedKeyLineDoesNotCorruptTheNextReply) {
  for (const char* keyLine : {"=12\r", "=1\r", "=12345\r", "=\r"}) {
    gControllerBusy = gMachineReferenced = 0;
    Receive(std::string(keyLine) + "@X05\r");
    EXPECT_STREQ(LastReply(), "@X05\r") << keyLine;
    EXPECT_TRUE(gControllerBusy) << keyLine;
    EXPECT_TRUE(gMachineReferenced) << keyLine;
  }
}

TEST_F(ReplyParserTest, ExternalMessageKeysSwitchMessagesOnlyWhenEnabled) {
  Receive("=481\r");
  EXPECT_EQ(ExtMessage(1).active, 0);
  EXPECT_EQ(DrainKeys(), std::vector<int32_t>{481});

  gExtMessagesEnabled = 1;
  Receive("=481\r=500\r");
  EXPECT_EQ(ExtMessage(1).active, 1);
  EXPECT_EQ(ExtMessage(20).active, 1);
  Receive("=737\r");
  EXPECT_EQ(ExtMessage(1).active, 0);
  EXPECT_EQ(DrainKeys(), (std::vector<int32_t>{481, 500, 737}));
}

TEST_F(ReplyParserTest, FullKeyQueueDropsNewKeys) {
  std::string lines;
  for (int32_t code = 100; code < 220; ++code) lines += "=" + std::to_string(code) + "\r";
  for (std::size_t at = 0; at < lines.size(); at += 250) Receive(lines.substr(at, 250));
  std::vector<int32_t> expected;
  for (int32_t code = 100; code < 199; ++code) expected.push_back(code);  // 99 fit
  EXPECT_EQ(DrainKeys(), expected);
}

TEST_F(ReplyParserTest, PushBackStackIsReadFirstLastInFirstOut) {
  Receive("=300\r");
  for (int32_t code = 1; code <= 10; ++code) UngetKey(code);  // the tenth is ignored
  std::vector<int32_t> expected = {9, 8, 7, 6, 5, 4, 3, 2, 1, 300};
  EXPECT_EQ(DrainKeys(), expected);
  EXPECT_EQ(NextKey(), 0);
  EXPECT_EQ(gLastKey, 0);

  Receive("=301\r");
  UngetKey(5);
  ClearKeys();
  EXPECT_FALSE(KeyAvailable());
}

TEST_F(ReplyParserTest, StatusReplies) {
  Receive("@X12\r");
  EXPECT_TRUE(gMachineMoving);
  EXPECT_FALSE(gControllerBusy);
  EXPECT_FALSE(gMachineReferenced);
  EXPECT_EQ(RecordingView().PanelText(2), "l\xE4uft");

  Receive("@X05\r");
  EXPECT_FALSE(gMachineMoving);
  EXPECT_TRUE(gControllerBusy);
  EXPECT_TRUE(gMachineReferenced);
  EXPECT_EQ(RecordingView().PanelText(2), "steht");
  EXPECT_TRUE(gReplyArrived);
}

TEST_F(ReplyParserTest, PositionReplies) {
  Receive("@PZ-1500\r");
  EXPECT_EQ(gMachinePos[2], -1500);
  EXPECT_TRUE(gPositionArrived);
  Receive("@PX12\r@PY+7\r@PU 99\r");
  EXPECT_EQ(gMachinePos[0], 12);
  EXPECT_EQ(gMachinePos[1], 7);
  EXPECT_EQ(gMachinePos[3], 99);

  gPositionArrived = 0;
  Receive("@PQ123\r");
  EXPECT_TRUE(gPositionArrived);
  EXPECT_EQ(gMachinePos[0], 12);
  Receive("@PX99999999999\r");
  EXPECT_EQ(gMachinePos[0], INT32_MAX);
}

TEST_F(ReplyParserTest, ElementAndErrorReplies) {
  Receive("@N17\r@N17\r@N18\r");
  EXPECT_EQ(gReportedElement, 18);
  EXPECT_EQ(seams_.calls, (TCallLog{"HighlightFileListLine 17", "HighlightFileListLine 18"}));

  Receive("*5\r");
  EXPECT_EQ(gControllerError, 5);
  Receive("*21\r");
  EXPECT_EQ(gControllerError, 0);
}

// A damaged error number must not name one of the program's own errors when
// 200 is added (-100 would show error 100 and take the link offline without
// its stop), nor overflow.
TEST_F(ReplyParserTest, AnErrorNumberNoControllerSendsBecomesTheLargest) {
  for (const char* reply : {"*-100\r", "*-1\r", "*99999999999\r", "*10000\r"}) {
    Receive(reply);
    EXPECT_EQ(gControllerError, kLargestControllerError) << reply;
  }
  Receive("*9999\r");
  EXPECT_EQ(gControllerError, 9999);
}

// The software controller's note ("#" + text) goes to the session log and
// answers nothing: the reply that a state waits for is still to come.
TEST_F(ReplyParserTest, TheLibrarysNoteLineGoesToTheSessionLogAndIsNoReply) {
  gSessionLogFile = programDir_ + "TORVIK.LOG";
  gParamTable[param::LOG].value = 1;
  Receive("@X05\r");
  gReplyArrived = 0;
  Receive("#Warning - step timing without real-time priority\r");
  EXPECT_FALSE(gReplyArrived);
  EXPECT_STREQ(LastReply(), "@X05\r");
  const std::string log = ReadProgramFile("TORVIK.LOG");
  EXPECT_NE(log.find("   Controller: Warning - step timing without real-time priority"), std::string::npos) << log;
  Receive("\r");
  EXPECT_TRUE(gReplyArrived);
}

TEST_F(ReplyParserTest, PositionLinesUpdateTheOpenPositionWindow) {
  Receive("!X1234\r");
  EXPECT_TRUE(seams_.CallsStartingWith("UpdatePositionWindow").empty());
  EXPECT_FALSE(gReplyArrived);
  gPositionWindowOpen = 1;
  Receive("!X1234\r!U-5\r!Q7\r");
  EXPECT_EQ(seams_.CallsStartingWith("UpdatePositionWindow"),
            (TCallLog{"UpdatePositionWindow 0 1234", "UpdatePositionWindow 3 -5"}));
  Receive("@X05\r");
  EXPECT_STREQ(LastReply(), "@X05\r");
}

// Every position reply reaches the open position window, whoever asked:
// after a job or a motor test it shows where the machine stands.
TEST_F(ReplyParserTest, PositionRepliesUpdateTheOpenPositionWindow) {
  Receive("@PX1234\r");
  EXPECT_TRUE(seams_.CallsStartingWith("UpdatePositionWindow").empty());
  gPositionWindowOpen = 1;
  Receive("@PX120000\r@PY20000\r@PZ35000\r@PU-5\r@PQ7\r");
  EXPECT_EQ(seams_.CallsStartingWith("UpdatePositionWindow"),
            (TCallLog{"UpdatePositionWindow 0 120000", "UpdatePositionWindow 1 20000", "UpdatePositionWindow 2 35000",
                      "UpdatePositionWindow 3 -5"}));
  EXPECT_EQ(gMachinePos[0], 120000);
}

TEST_F(ReplyParserTest, OverlongReplyKeepsItsFirst100Characters) {
  const std::string longReply = "@N" + std::string(148, '7');
  Receive(longReply + "\r*9\r");
  EXPECT_EQ(gControllerError, 9);  // the tail did not become a reply of its own
  Receive(longReply + "\r");
  EXPECT_EQ(std::string(LastReply()), longReply.substr(0, 100) + "\r");
}

TEST_F(ReplyParserTest, BurstLargerThanTheRingLosesNothing) {
  std::string burst;
  for (int32_t n = 1; n <= 200; ++n) {
    char line[16];
    std::snprintf(line, sizeof line, "@N%03d\r", n);
    burst += line;
  }
  fake_tvlink::QueueReply(burst);
  PollController();
  EXPECT_LT(seams_.calls.size(), 200u);  // one tick takes at most a ring full
  for (int i = 0; i < 5; ++i) PollController();
  ASSERT_EQ(seams_.calls.size(), 200u);
  for (int32_t n = 1; n <= 200; ++n) EXPECT_EQ(seams_.calls[n - 1], "HighlightFileListLine " + std::to_string(n));
}

TEST_F(ReplyParserTest, GoingOnlineAsksForEverySettingAgain) {
  GoOnline();
  EXPECT_FALSE(gOffline);
  EXPECT_EQ(RecordingView().PanelText(0), "online");
  EXPECT_EQ(RecordingView().Enabled(TViewForm::MainWindow, "Motortest1"), 1);
  EXPECT_TRUE(gResendHomingSetup);
  EXPECT_TRUE(gResendManualSpeeds);
  for (uint8_t flag : gResendToolSpeeds) EXPECT_TRUE(flag);
  for (const char* key : {"RRX", "RRZ", "GR1X", "GEZ", "OFFSETY", "WE1", "WV10", "WAU5", "WBD10"}) {
    EXPECT_EQ(gParamTable[FindParam(key)].sentValue, -1) << key;
  }
  EXPECT_EQ(gParamTable[param::CB].sentValue, 0);
  EXPECT_EQ(seams_.CallsStartingWith("ClearJobResumePoint").size(), 1u);
  gJobFeaturesEnabled = 1;
  GoOffline();
  EXPECT_FALSE(gJobFeaturesEnabled);
  EXPECT_EQ(seams_.CallsStartingWith("ClearJobResumePoint").size(), 2u);
}

// The whole receive road over a real serial line: a pty plays the controller.
// A controller on a serial port knows no note lines: what it sends is its reply.
TEST_F(CoreTest, ASerialControllersLineStartingWithTheNoteMarkStaysAReply) {
  PtyController controller(1);
  gSessionLogFile = programDir_ + "TORVIK.LOG";
  gParamTable[param::LOG].value = 1;
  InitCOMPort();
  StateStackOp(soPop);
  gReplyArrived = 0;
  controller.Send("#5\r");
  Tick();
  EXPECT_TRUE(gReplyArrived);
  EXPECT_STREQ(LastReply(), "#5\r");
  EXPECT_EQ(ReadProgramFile("TORVIK.LOG").find("Controller:"), std::string::npos);
}

TEST_F(CoreTest, PtyControllerConversation) {
  PtyController controller(1);
  InitCOMPort();
  EXPECT_EQ(gProgramState, psCommand);  // the connect sequence, left out here
  EXPECT_EQ(gCommandNumber, 2);
  StateStackOp(soPop);
  GoOnline();
  gLastReplyTime = gMsClock;
  gLastSendTime = gMsClock;

  RunFor(760);
  EXPECT_EQ(controller.Received(200), "@X\r");
  controller.Send("@X05\r\x04=123\r");
  Tick();
  EXPECT_TRUE(gMachineReferenced);
  EXPECT_TRUE(gEvHomingDone);
  EXPECT_EQ(NextKey(), 123);

  RunFor(1600);  // the controller stays silent: offline, then the first poll
  EXPECT_TRUE(gOffline);
  const std::string sent = controller.Received(200);
  EXPECT_EQ(sent.substr(sent.size() - 3), "@M\r");
  controller.Send("\r");
  gCommandNumber = 0;
  for (int32_t ms = 0; ms < 1100 && gProgramState != psCommand; ms += 5) Tick();
  EXPECT_EQ(gProgramState, psCommand);  // the answer starts the connect sequence again
  EXPECT_EQ(gCommandNumber, 2);
}

}  // namespace
