// The status information and the signal test against the simulated
// controller: the status texts by firmware, the signal queries and the LED
// map from scripted "@Y" and "@I" replies, the spindle voltage, the end path,
// and the faults: a stale reply, an error during the status information.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/controller_status.h"
#include "core/link/controller_caps.h"
#include "core/seams/ui_texts.h"
#include "modes/tests/special_fixture.h"
#include "sim/fake_tvlink.h"

namespace {

constexpr int32_t kSilver = 0xC0C0C0;

struct StatusCase {
  int32_t firmware;
  const char* golden;
  std::vector<std::pair<TStatusLabel, std::string>> texts;
};

TEST_F(SpecialTest, StatusInformationAsksWhatTheFirmwareOffers) {
  sim_->config[16] = 12;  // machine and spindle running times
  sim_->config[39] = 1;
  Answer("&H3", "&H3,3725");
  Answer("&H4", "&H4,59");
  Answer("&C10", "&C10,1,7,3");
  const StatusCase cases[] = {
      {11999,
       "status_11999.txt",
       {{TStatusLabel::FirmwareVersion, "1.60/40R"},
        {TStatusLabel::FirmwareDate, "17.07.08"},
        {TStatusLabel::ControllerNumber, "000000001"},
        {TStatusLabel::MachineTime, "n/a"},
        {TStatusLabel::SpindleTime, "n/a"},
        {TStatusLabel::BufferUnderruns, "n/a"},
        {TStatusLabel::SoftPlc, "n/a"},
        {TStatusLabel::LogSize, "n/a"}}},
      {12002,
       "status_12002.txt",
       {{TStatusLabel::MachineTime, "1:02:05"},
        {TStatusLabel::SpindleTime, "0:00:59"},
        {TStatusLabel::BufferUnderruns, "7/3"},
        {TStatusLabel::SoftPlc, "active"}}},
  };
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(c.firmware);
    gControllerVersion = c.firmware;
    Windows().Clear();
    StartTranscript();
    Start(1);
    ASSERT_TRUE(RunUntilGone(psSpecial));
    ExpectGolden(c.golden);
    for (const auto& [label, text] : c.texts) EXPECT_EQ(Windows().StatusText(label), text);
    EXPECT_EQ(Windows().StatusText(TStatusLabel::ProgramVersion), UiText(0, 2));
    EXPECT_EQ(Windows().Events(), (std::vector<std::string>{"create status 0", "show status"}));
  }
}

// The status information switches nothing: an error or a time-out frees its
// window and ends, without the signal test's end path ("$D0", outputs off).
// A time-out is a lost link, whose stop switches a spindle that is on off
// ("@Q242,0"), whatever runs.
TEST_F(SpecialTest, AnErrorDuringTheStatusInformationFreesTheWindowAndEnds) {
  struct Case {
    const char* what;
    void (*breakLink)(SpecialTest&);
    const char* message;
    bool spindleOnAfter;
  };
  const Case cases[] = {
      {"controller error", [](SpecialTest& t) { t.sim_->errorReplies["&C16"] = 33; }, nullptr, true},
      {"time-out", [](SpecialTest& t) { t.sim_->silentLines.insert("&C16"); }, "Verbindung abgebrochen", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConnectTo(true);
    sim_->errorReplies.clear();
    sim_->silentLines.clear();
    Windows().Clear();
    boxes_.Clear();
    gSpindleOn = 1;
    c.breakLink(*this);
    Start(1);
    ASSERT_TRUE(RunUntilGone(psSpecial));
    EXPECT_EQ(Windows().Events(), (std::vector<std::string>{"create status 0", "free status"}));
    EXPECT_EQ(sim_->CountLines("$D"), 0);
    EXPECT_EQ(sim_->CountLines("@Q242"), c.spindleOnAfter ? 0 : 1);
    EXPECT_EQ(gSpindleOn, c.spindleOnAfter ? 1 : 0);
    if (c.message != nullptr) {
      ASSERT_FALSE(boxes_.Shown().empty());
      EXPECT_EQ(boxes_.Shown().front().text, c.message);
    }
  }
}

class SignalTest : public SpecialTest {
 public:
  void SetUp() override {
    SpecialTest::SetUp();
    // Pins for: Z+ (&I245), X- (&I239), the summed X switches (&I229), start,
    // the hood (&I217), the probe, dosing (&Q244) and output M70 (&Q100).
    for (int32_t input : {245, 239, 229, 255, 217, 221}) sim_->inputs[input] = {0x379, 3, 0};
    for (int32_t output : {244, 100}) sim_->outputs[output] = {0x378, 2, 0};
    sim_->outputStates[100] = true;
    gAnalogSpindleAvailable = 1;
  }
  // "@Y" and "@I" replies with the given characters from position 2 on.
  static std::string Reply(const char* prefix, const std::string& from2) { return prefix + from2; }
  // Runs until the window is shown and the first "@Y" and "@I" were answered.
  void RunToThePollLoop() {
    Start(2);
    ASSERT_TRUE(RunUntilStep(44));
  }
  static const TRecordingLed& Led(int32_t n) { return Windows().SignalLed(n); }
};

// "@Y": character 3 references (X 1, Y 2, Z 4), 4 Z limit switches (+ 1,
// - 2), 5 X and Y limit switches (X+ 1, X- 2, Y+ 4, Y- 8). "@I": character 3
// start (8), 9 spindle turning (1), 11 probe (2), 12 hood (2).
TEST_F(SignalTest, TheQueriesFindThePinsAndTheRepliesLightTheLeds) {
  Answer("@Y", "@Y0511");
  Answer("@I", "@I080000000200");
  StartTranscript();
  RunToThePollLoop();
  ExpectGolden("signal_test_queries.txt");
  RunModes(100);  // the display timer shows the window
  EXPECT_EQ(Windows().Events(), (std::vector<std::string>{"create signal test 1", "show signal test"}));
  struct LedCase {
    int32_t led;
    bool available;
    bool on;
  };
  const LedCase leds[] = {
      {1, true, false},  // X-: its own pin and the summed one
      {2, true, true},   // X+: the summed pin
      {3, false, false}, {4, false, false}, {5, false, false},
      {6, true, true},   // Z+
      {7, false, false}, {8, false, false}, {9, false, false},
      {25, true, true},  // start
      {24, false, false},
      {23, true, false},  // the hood: character 12 is 0
      {28, true, true},   // probe
      {20, true, false},  // dosing
      {12, true, true},   // M70 reads back on
      {13, false, false}, {21, false, false}, {26, false, false}, {27, false, false},
  };
  for (const LedCase& c : leds) {
    SCOPED_TRACE(c.led);
    EXPECT_EQ(Led(c.led).FalseColor() == kSilver, !c.available);
    EXPECT_EQ(Led(c.led).Value(), c.on);
  }
  // The references and Z- have no pin, so their bits light nothing.
  EXPECT_EQ(Led(7).Changes(), 0);
}

// The scroll bar switches the spindle on (command 5), and the poll sends the
// voltage as "$D" with percent * 255 / 100; the first pass sent "$D0".
TEST_F(SignalTest, TheSpindleVoltageIsSentAsAByteFromThePercentage) {
  Answer("@Y", "@Y0000");
  Answer("@I", "@I000000000000");
  RunToThePollLoop();
  ASSERT_TRUE(RunUntilSent("$D0"));
  SetSignalTestVoltage(50);
  EXPECT_EQ(gSpindleOn, 1);
  EXPECT_EQ(Windows().VoltageText(), "5.0V");
  EXPECT_EQ(GetSpindleVoltagePercent(), 50);
  ASSERT_TRUE(RunUntilSent("$D127", 2));  // command 5, then the poll loop
  EXPECT_EQ(sim_->CountLines("@Q242,1"), 1);
  EXPECT_TRUE(Led(10).Value());
  gAnalogSpindleAvailable = 0;
  EXPECT_EQ(GetSpindleVoltagePercent(), -1);
}

// "Ende" switches the outputs off (command 5), sends "$D0" and ends, once.
TEST_F(SignalTest, EndeSwitchesTheOutputsOffOnceAndEnds) {
  Answer("@Y", "@Y0000");
  Answer("@I", "@I000000000000");
  gSpindleOn = gCoolantOn = 1;
  StartTranscript();
  RunToThePollLoop();
  EndSignalTest();
  ASSERT_TRUE(RunUntilGone(psSpecial, 3000));
  ExpectGolden("signal_test_end.txt");
  EXPECT_EQ(gSpindleOn, 0);
  EXPECT_EQ(gCoolantOn, 0);
  RunModes(500);
  EXPECT_EQ(sim_->CountLines("$D0"), 2);  // command 5's and the end's
  EXPECT_EQ(Windows().Events().back(), "close signal test");
}

// A controller error ends the test the way "Ende" does: command 5 switches
// the spindle and coolant off, then "$D0" and the end.
TEST_F(SignalTest, AControllerErrorSwitchesTheOutputsOffAndEnds) {
  Answer("@Y", "@Y0000");
  Answer("@I", "*033");
  gSpindleOn = gCoolantOn = 1;
  Start(2);
  ASSERT_TRUE(RunUntilStep(37));
  StartTranscript();
  ASSERT_TRUE(RunUntilGone(psSpecial, 3000));
  RunModes(500);
  ExpectGolden("signal_test_error.txt");
  EXPECT_EQ(gSpindleOn, 0);
  EXPECT_EQ(gCoolantOn, 0);
  EXPECT_EQ(Windows().Events().back(), "close signal test");
}

// An output switched while "@Y" is on its way: the acknowledgement of the
// output line comes while the next "@Y" is awaited. It is passed over; only
// the replies to "@Y" drive the limit-switch LEDs.
TEST_F(SignalTest, AStaleReplyNeverLightsTheWrongLeds) {
  sim_->silentLines.insert("@Y");
  sim_->silentLines.insert("@Q244,1");
  Answer("@I", "@I000000000000");
  Start(2);
  ASSERT_TRUE(RunUntilStep(36));
  fake_tvlink::QueueReply("@Y0013\r");
  ASSERT_TRUE(RunUntilStep(37));
  ASSERT_TRUE(RunUntilStep(36));
  EXPECT_TRUE(Led(2).Value());
  SignalTestLedClick(20);  // dosing on, while the second "@Y" waits
  ASSERT_TRUE(RunUntilSent("@Q244,1"));
  fake_tvlink::QueueReply("@Y0013\r");  // late: the second "@Y"
  ASSERT_TRUE(RunUntilStep(35));
  ASSERT_TRUE(RunUntilStep(36));
  fake_tvlink::QueueReply("\r");  // later still: the output's acknowledgement
  RunModes(50);
  EXPECT_EQ(gSpecialStep, 36);
  EXPECT_TRUE(Led(2).Value());
  EXPECT_TRUE(Led(6).Value());
  fake_tvlink::QueueReply("@Y0012\r");  // the third "@Y": X+ released
  ASSERT_TRUE(RunUntilStep(43));
  EXPECT_FALSE(Led(2).Value());
  EXPECT_TRUE(Led(1).Value());
  EXPECT_EQ(Led(6).Changes(), 1);
  EXPECT_TRUE(Led(20).Value());
}

// A line that switches an output on: an "@Q" output to 1, the analog
// spindle voltage above 0.
bool SwitchesOn(const std::string& line) {
  if (line.starts_with("@Q") && line.ends_with(",1")) return true;
  return line.starts_with("$D") && line != "$D0";
}

// With the hood open no output of the signal test goes on: every LED of the
// window but that of an output already on, and the voltage's scroll bar, are
// refused with error 12, once each.
TEST_F(SignalTest, WithTheHoodOpenNoOutputGoesOn) {
  Answer("@Y", "@Y0000");
  Answer("@I", "@I000000000000");
  sim_->AssignHood(false);
  RunToThePollLoop();
  sim_->OpenHood();
  RunModes(100);
  ASSERT_EQ(gHoodOpen, 1);
  const std::size_t before = sim_->Lines().size();
  int32_t entries = 0;
  for (int32_t led = 1; led <= kSignalTestLeds; ++led, ++entries) {
    SignalTestLedClick(led);
    RunModes(100);
  }
  SetSignalTestVoltage(50);
  ++entries;
  RunModes(300);
  for (std::size_t i = before; i < sim_->Lines().size(); ++i) EXPECT_FALSE(SwitchesOn(sim_->Lines()[i])) << sim_->Lines()[i];
  EXPECT_EQ(gSpindleOn, 0);
  // M70, on as the controller reports it, may go off; every other entry is refused.
  EXPECT_EQ(sim_->CountLines("@Q100,0"), 1);
  entries -= 1;
  EXPECT_EQ(static_cast<int32_t>(boxes_.Shown().size()), entries);
  for (const auto& box : boxes_.Shown()) EXPECT_EQ(box.text, "Schutzhaube nicht geschlossen");
  EXPECT_EQ(gProgramState, psSpecial);
  // "Ende" switches everything off and ends, the hood open or not.
  EndSignalTest();
  ASSERT_TRUE(RunUntilGone(psSpecial, 3000));
  EXPECT_EQ(static_cast<int32_t>(boxes_.Shown().size()), entries);
  EXPECT_EQ(sim_->CountLines("@Q242,0"), 1);
}

// The hood opens after the click and before its line goes out: the line is
// held where it leaves, error 12 shows once, the LED goes back off and the
// test goes on polling.
TEST_F(SignalTest, TheHoodOpenedAfterAClickHoldsItsLineAndTheLedGoesBack) {
  Answer("@Y", "@Y0000");
  Answer("@I", "@I000000000000");
  RunToThePollLoop();
  boxes_.Clear();
  SignalTestLedClick(20);
  ASSERT_TRUE(Led(20).Value());
  gHoodOpen = 1;
  RunModes(300);
  EXPECT_EQ(sim_->CountLines("@Q244,1"), 0);
  EXPECT_FALSE(Led(20).Value());
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "Schutzhaube nicht geschlossen");
  const int32_t polls = sim_->CountLines("@I");
  RunModes(300);
  EXPECT_GT(sim_->CountLines("@I"), polls);
  EXPECT_FALSE(gOffline);
  gHoodOpen = 0;
}

// With the hood open no output is on that the test switched: the hood's
// opening switches the dosing off that the test had switched on, and its
// LED follows; M70, on as the controller reports it, may still go off one
// LED at a time. Switching either on again is refused with the hood's error.
TEST_F(SignalTest, WithTheHoodOpenAnOutputThatIsOnGoesOff) {
  Answer("@Y", "@Y0000");
  Answer("@I", "@I000000000000");
  sim_->AssignHood(false);
  RunToThePollLoop();
  SignalTestLedClick(20);
  RunModes(200);
  ASSERT_EQ(sim_->CountLines("@Q244,1"), 1);
  ASSERT_TRUE(Led(20).Value());
  ASSERT_TRUE(Led(12).Value());
  sim_->OpenHood();
  RunModes(100);
  EXPECT_EQ(sim_->CountLines("@Q244,0"), 1);
  EXPECT_FALSE(Led(20).Value());
  EXPECT_EQ(sim_->CountLines("@Q100,0"), 0);
  EXPECT_TRUE(Led(12).Value());
  SignalTestLedClick(12);
  RunModes(200);
  EXPECT_EQ(sim_->CountLines("@Q100,0"), 1);
  EXPECT_FALSE(Led(12).Value());
  EXPECT_TRUE(boxes_.Shown().empty());
  for (const auto& [led, on] : {std::pair{20, "@Q244,1"}, std::pair{12, "@Q100,1"}}) {
    SCOPED_TRACE(led);
    const int32_t ons = sim_->CountLines(on);
    SignalTestLedClick(led);
    RunModes(200);
    EXPECT_EQ(sim_->CountLines(on), ons);
    EXPECT_FALSE(Led(led).Value());
    EXPECT_EQ(boxes_.Shown().size(), 1u);
    boxes_.Clear();
  }
}

// The hood opens while the spindle and the coolant run in the signal test:
// both go off (command 5) at once, the test goes on polling.
TEST_F(SignalTest, TheHoodOpeningSwitchesTheSpindleAndTheCoolantOff) {
  Answer("@Y", "@Y0000");
  Answer("@I", "@I000000000000");
  sim_->AssignHood(false);
  RunToThePollLoop();
  SignalTestLedClick(10);
  RunModes(200);
  SignalTestLedClick(11);
  RunModes(200);
  ASSERT_TRUE(sim_->outputStates[242] && sim_->outputStates[243]);
  const int32_t spindleOns = sim_->CountLines("@Q242,1");
  sim_->OpenHood();
  RunModes(100);
  EXPECT_FALSE(sim_->outputStates[242]);
  EXPECT_FALSE(sim_->outputStates[243]);
  EXPECT_EQ(gSpindleOn, 0);
  EXPECT_EQ(gCoolantOn, 0);
  EXPECT_FALSE(Led(10).Value());
  EXPECT_FALSE(Led(11).Value());
  EXPECT_TRUE(boxes_.Shown().empty());
  const int32_t polls = sim_->CountLines("@Y");
  RunModes(200);
  EXPECT_GT(sim_->CountLines("@Y"), polls);
  EXPECT_EQ(sim_->CountLines("@Q242,1"), spindleOns);

  // The coolant alone goes off too.
  sim_->CloseHood();
  RunModes(100);
  SignalTestLedClick(11);
  RunModes(200);
  ASSERT_TRUE(sim_->outputStates[243]);
  sim_->OpenHood();
  RunModes(100);
  EXPECT_FALSE(sim_->outputStates[243]);
  EXPECT_EQ(gCoolantOn, 0);
}

// The window's collet switches the collet through its chain while the test
// runs: the signal test pushes the chain for itself, above itself.
TEST_F(SignalTest, TheColletSwitchesThroughItsChainWhileTheTestRuns) {
  sim_->outputs[248] = {0x378, 3, 0};
  Answer("@Y", "@Y0000");
  Answer("@I", "@I000000000000");
  RunToThePollLoop();
  const std::size_t before = sim_->Lines().size();
  ASSERT_TRUE(SwitchSignalTestOutput(13));
  RunModes(300);
  int32_t colletLines = 0;
  for (std::size_t i = before; i < sim_->Lines().size(); ++i) colletLines += sim_->Lines()[i].starts_with("@Q248,");
  EXPECT_EQ(colletLines, 1);
  EXPECT_EQ(gProgramState, psSpecial);
  EndSignalTest();
  ASSERT_TRUE(RunUntilGone(psSpecial, 3000));
}

}  // namespace
