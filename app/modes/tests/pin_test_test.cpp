// The pin test of the parallel-port connectors against the simulated
// controller: the port map with and without the I/O card, the inputs read
// from "@I", the clicked outputs, the reset list at the end and after a
// controller error, and StartPinTest only while the pin test runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modes/tests/special_fixture.h"

namespace {

class PinTest : public SpecialTest {
 public:
  // "@I" and 64 characters; the inputs are in characters 61..66.
  static std::string InputReply(const std::string& from61) {
    return "@I," + std::string(58, '0') + from61;
  }
  void StartAndPoll(bool ioCard) {
    gPinTestIoCard = ioCard ? 1 : 0;
    Start(4);
    ASSERT_TRUE(RunUntilSent("@I"));
    ASSERT_TRUE(RunUntilStep(102));
  }
  static const TRecordingLed& Led(int32_t n) { return Windows().PinLed(n); }
};

TEST_F(PinTest, MapsThePinsShowsTheInputsSwitchesOutputsAndResetsAtTheEnd) {
  // Characters 61..66: inputs 20, 16..19, 12..15, 8..11, 4..7, 0..3; on: 0,
  // 2, 7, 9 and 20.
  Answer("@I", InputReply("100285"));
  for (bool ioCard : {false, true}) {
    SCOPED_TRACE(ioCard ? "with the I/O card" : "LPT25 only");
    ConnectTo(true);
    Windows().Clear();
    StartTranscript();
    StartAndPoll(ioCard);
    // Two clicks before the next poll go out one per pass, the lower first;
    // an EA15 output counts only with the I/O card.
    RequestPinTestOutput(4);
    RequestPinTestOutput(2);
    ASSERT_TRUE(RunUntilSent("@Q2,1"));
    ASSERT_TRUE(RunUntilSent("@I", 3));
    if (ioCard) {
      ASSERT_TRUE(RunUntilSent("@Q4,1"));
    }
    RunModes(20);
    StartPinTest();
    ASSERT_TRUE(RunUntilGone(psSpecial));
    ExpectGolden(ioCard ? "pin_test_io_card.txt" : "pin_test_lpt.txt");
    EXPECT_EQ(sim_->CountLines("@Q4,1"), ioCard ? 1 : 0);
    EXPECT_EQ(sim_->CountLines("#W"), 1);
  }
  // The LEDs of inputs 0, 2, 7, 9, 20 and of outputs 2 and 4 went on, and the
  // end switched them off again.
  for (int32_t led : {1, 3, 12, 14, 25, 8, 26}) {
    SCOPED_TRACE(led);
    EXPECT_EQ(Led(led).Changes(), 2);
    EXPECT_FALSE(Led(led).Value());
  }
  EXPECT_EQ(Led(2).Changes(), 0);
}

// A reply that is no "@I" or too short to hold character 66 shows nothing.
TEST_F(PinTest, OnlyAWholeInputReplyIsRead) {
  Answer("@I", "@I," + std::string(63, 'F'));
  StartAndPoll(true);
  RunModes(50);
  for (int32_t led = 1; led <= kPinTestLeds; ++led) EXPECT_EQ(Led(led).Changes(), 0) << led;
  StartPinTest();
  ASSERT_TRUE(RunUntilGone(psSpecial));
}

// An error while the pins are mapped stops the controller, and the reset list
// still goes out: no binding of the test stays behind. The window closing
// afterwards changes nothing.
TEST_F(PinTest, AControllerErrorStillSendsTheResetList) {
  sim_->errorReplies["#I3,379h,4,0"] = 33;
  StartTranscript();
  gPinTestIoCard = 0;
  Start(4);
  ASSERT_TRUE(RunUntilGone(psSpecial));
  ExpectGolden("pin_test_error.txt");
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(sim_->StoreCount(), 1);
  const int32_t sent = static_cast<int32_t>(sim_->Lines().size());
  StartPinTest();
  EXPECT_EQ(gSpecialStep, 0);
  Start(1);  // the next request starts where it should
  ASSERT_TRUE(RunUntilGone(psSpecial));
  EXPECT_EQ(sim_->CountLines("#W"), 1);
  EXPECT_GT(static_cast<int32_t>(sim_->Lines().size()), sent);
}

// A controller error while pins are on (here the refusal of the next click,
// a limit switch the operator pressed): the pins are off on the controller
// while the error's box is open, which holds the tick for as long as the
// operator leaves it; the reset list still goes out whole after it. With the
// I/O card its outputs count as the port's do: the first of the port's and
// the last of the card's.
TEST_F(PinTest, AControllerErrorSwitchesThePinsOffBeforeItsBox) {
  struct OnPin {
    int32_t pin;
    int32_t led;
  };
  const struct {
    bool ioCard;
    std::vector<OnPin> on;
  } cases[] = {{false, {{1, 7}}}, {true, {{0, 6}, {11, 33}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ioCard ? "with the I/O card" : "LPT25 only");
    TearDown();
    SetUp();
    Answer("@I", InputReply("000000"));
    StartAndPoll(c.ioCard);
    for (const OnPin& on : c.on) {
      const int32_t polls = sim_->CountLines("@I");
      RequestPinTestOutput(on.pin);
      ASSERT_TRUE(RunUntilSent("@Q" + std::to_string(on.pin) + ",1"));
      ASSERT_TRUE(RunUntilSent("@I", polls + 1));
      ASSERT_TRUE(sim_->outputStates[on.pin]);
    }
    struct UnderTheBox {
      PinTest* test;
      const std::vector<OnPin>* on;
      bool seen = false;
      std::vector<int32_t> pinsOn;
      std::vector<int32_t> ledsOn;
    } underTheBox{this, &c.on, false, {}, {}};
    boxes_.SetWhileOpen(
        [](void* context) {
          auto& under = *static_cast<UnderTheBox*>(context);
          if (under.seen) return;
          under.seen = true;
          for (const OnPin& on : *under.on) {
            if (under.test->sim_->outputStates[on.pin]) under.pinsOn.push_back(on.pin);
            if (Led(on.led).Value()) under.ledsOn.push_back(on.led);
          }
        },
        &underTheBox);
    sim_->errorReplies["@Q2,1"] = 33;
    RequestPinTestOutput(2);
    ASSERT_TRUE(RunUntilGone(psSpecial));
    boxes_.SetWhileOpen(nullptr, nullptr);
    ASSERT_EQ(boxes_.Shown().size(), 1u);
    ASSERT_TRUE(underTheBox.seen);
    EXPECT_EQ(underTheBox.pinsOn, std::vector<int32_t>{});
    EXPECT_EQ(underTheBox.ledsOn, std::vector<int32_t>{});
    for (const OnPin& on : c.on) {
      EXPECT_FALSE(sim_->outputStates[on.pin]) << on.pin;
      EXPECT_EQ(sim_->CountLines("@Q" + std::to_string(on.pin) + ",1"), 1) << on.pin;
    }
    EXPECT_EQ(sim_->CountLines("#Q11,0,0,0"), 1);
    EXPECT_EQ(sim_->CountLines("#W"), 1);
  }
}

// With the protective hood open a clicked pin is not switched on: its line
// is held back where it leaves, error 12 shows once, the pin's LED stays
// off and the test goes on polling; one that is on still goes off, and the
// end's reset list goes out whole.
TEST_F(PinTest, WithTheHoodOpenAPinIsNotSwitchedOnAndTheTestGoesOn) {
  Answer("@I", InputReply("000000"));
  ConnectTo(true);
  StartAndPoll(false);
  RequestPinTestOutput(1);
  ASSERT_TRUE(RunUntilSent("@Q1,1"));
  ASSERT_TRUE(RunUntilSent("@I", 2));
  gHoodOpen = 1;
  boxes_.Clear();
  ClearSentLines();
  RequestPinTestOutput(2);
  RunModes(200);
  EXPECT_EQ(sim_->CountLines("@Q2,"), 0);
  EXPECT_GE(sim_->CountLines("@I"), 2);
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "Schutzhaube nicht geschlossen");
  EXPECT_FALSE(Led(8).Value());
  RequestPinTestOutput(1);
  ASSERT_TRUE(RunUntilSent("@Q1,0"));
  StartPinTest();
  ASSERT_TRUE(RunUntilGone(psSpecial));
  EXPECT_EQ(sim_->CountLines("#W"), 1);
  EXPECT_EQ(sim_->CountLines("#Q11,0,0,0"), 1);
  EXPECT_FALSE(gOffline);
  gHoodOpen = 0;
}

// The hood's opening switches off every output the record holds, a pin the
// test switched on too: its LED follows what was sent, and the next click
// switches the pin on again instead of sending its off once more.
TEST_F(PinTest, APinTheHoodSwitchedOffShowsOffAndTheNextClickSwitchesItOn) {
  Answer("@I", InputReply("000000"));
  ConnectTo(true);
  StartAndPoll(false);
  RequestPinTestOutput(2);
  ASSERT_TRUE(RunUntilSent("@Q2,1"));
  ASSERT_TRUE(RunUntilSent("@I", 2));
  RunModes(20);
  ASSERT_TRUE(Led(8).Value());
  sim_->OpenHood();
  ASSERT_TRUE(RunUntilSent("@Q2,0"));
  const int32_t polls = sim_->CountLines("@I");
  ASSERT_TRUE(RunUntilSent("@I", polls + 2));
  EXPECT_FALSE(Led(8).Value());
  sim_->CloseHood();
  RunModes(50);
  RequestPinTestOutput(2);
  ASSERT_TRUE(RunUntilSent("@Q2,1", 2));
  EXPECT_EQ(sim_->CountLines("@Q2,0"), 1);
  ASSERT_TRUE(RunUntilSent("@I", sim_->CountLines("@I") + 2));
  EXPECT_TRUE(Led(8).Value());
  StartPinTest();
  ASSERT_TRUE(RunUntilGone(psSpecial));
  EXPECT_EQ(sim_->CountLines("#W"), 1);
}

TEST_F(PinTest, StartPinTestActsOnlyWhileThePinTestRuns) {
  StartPinTest();
  EXPECT_EQ(gSpecialStep, 0);
  Answer("@Y", "@Y0000");
  Answer("@I", "@I000000000000");
  Start(2);
  ASSERT_TRUE(RunUntilStep(36));
  StartPinTest();
  EXPECT_EQ(gSpecialStep, 36);
  EndSignalTest();
  ASSERT_TRUE(RunUntilGone(psSpecial));
  EXPECT_EQ(sim_->CountLines("#I0,0,0,0"), 0);
}

// A reply that never comes, in the poll and in the reset at the end: each
// wait runs under the watchdog (TOP) and ends the test with error 100, the
// link offline, instead of waiting for ever.
TEST_F(PinTest, AReplyThatNeverComesEndsTheTest) {
  for (const bool atTheEnd : {false, true}) {
    SCOPED_TRACE(atTheEnd ? "in the reset at the end" : "in the poll");
    ConnectTo(true);
    SetParam(param::TOP, 500);
    boxes_.Clear();
    StartAndPoll(false);
    if (atTheEnd) {
      sim_->silentLines.insert("@Q0,0");
      StartPinTest();
    } else {
      sim_->silentLines.insert("@I");
    }
    ASSERT_TRUE(RunUntilGone(psSpecial, 3000));
    EXPECT_TRUE(gOffline);
    ASSERT_EQ(boxes_.Shown().size(), 1u);
    EXPECT_EQ(boxes_.Shown()[0].text, "Verbindung abgebrochen");
    sim_->silentLines.clear();
  }
}

}  // namespace
