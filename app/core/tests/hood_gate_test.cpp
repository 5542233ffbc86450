// The protective hood where every line leaves: the table of what a line does
// against what the controller (the simulator) does with it, for every
// controller line the program's sources hold (the literals of app/, their
// formats filled in); the hold of SendCommand (nothing reaches the port, the
// refusal counted); the operator's slow moves it lets through only in their
// own shape; and the record of the outputs switched on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/base/controller_status.h"
#include "core/base/error_messages.h"
#include "core/base/job_outputs.h"
#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/link/controller_caps.h"
#include "core/link/hood_gate.h"
#include "core/link/line_kinds.h"
#include "core/link/offline_gate.h"
#include "core/link/output_record.h"
#include "core/link/serial_link.h"
#include "sim/controller_sim.h"
#include "sim/fake_tvlink.h"
#include "testing/core_fixture.h"

namespace {

// --- The controller lines of the sources ---

// The string literals of a C++ source, their escapes resolved; comments and
// character literals passed over.
std::vector<std::string> StringLiterals(const std::string& text) {
  std::vector<std::string> literals;
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c == '/' && at + 1 < text.size() && text[at + 1] == '/') {
      at = text.find('\n', at);
      if (at == std::string::npos) break;
    } else if (c == '/' && at + 1 < text.size() && text[at + 1] == '*') {
      at = text.find("*/", at + 2);
      if (at == std::string::npos) break;
      at += 2;
    } else if (c == '\'') {
      for (++at; at < text.size() && text[at] != '\''; ++at) {
        if (text[at] == '\\') ++at;
      }
      ++at;
    } else if (c == '"') {
      std::string literal;
      for (++at; at < text.size() && text[at] != '"'; ++at) {
        if (text[at] != '\\' || at + 1 >= text.size()) {
          literal += text[at];
          continue;
        }
        const char escaped = text[++at];
        switch (escaped) {
          case 'r': literal += '\r'; break;
          case 'n': literal += '\n'; break;
          case 't': literal += '\t'; break;
          default: literal += escaped; break;
        }
      }
      ++at;
      literals.push_back(literal);
    } else {
      ++at;
    }
  }
  return literals;
}

// A literal that is a line (or lines) for the controller: it ends with the
// line's CR and begins as the protocol's lines do.
bool LooksLikeControllerLine(const std::string& literal) {
  if (literal.size() < 2 || literal.back() != '\r') return false;
  return std::string("@$!#&VLKXYZUxyzuGDQWIECA").find(literal[0]) != std::string::npos;
}

// The lines a format makes with a few values for each of its conversions;
// at most a few hundred.
std::vector<std::string> FilledIn(const std::string& format) {
  std::vector<std::string> lines{""};
  for (std::size_t at = 0; at < format.size(); ++at) {
    if (format[at] != '%') {
      for (std::string& line : lines) line += format[at];
      continue;
    }
    std::size_t end = at + 1;
    while (end < format.size() && std::string("0123456789l-+.").find(format[end]) != std::string::npos) ++end;
    if (end >= format.size()) break;
    std::vector<std::string> values;
    switch (format[end]) {
      case 'd': case 'i': case 'u':
        // A sign of the format's own takes no second one.
        values = {"0", "1", "242"};
        if (at == 0 || (format[at - 1] != '-' && format[at - 1] != '+')) values.push_back("-20");
        break;
      case 'X': case 'x': values = {"00", "01", "40", "43"}; break;
      case 'c': values = {"x", "Z"}; break;
      case 's': values = {"1", "-", ""}; break;
      case '%': values = {"%"}; break;
      default: values = {""}; break;
    }
    std::vector<std::string> next;
    for (const std::string& line : lines) {
      for (const std::string& value : values) {
        if (next.size() < 512) next.push_back(line + value);
      }
    }
    lines = std::move(next);
    at = end;
  }
  return lines;
}

std::vector<std::string> ControllerLinesOfTheSources() {
  std::set<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(TORVIK_APP_SOURCE_DIR)) {
    const std::string path = entry.path().generic_string();
    if (!entry.is_regular_file() || entry.path().extension() != ".cpp") continue;
    if (path.find("/tests/") != std::string::npos || path.find("/fuzz/") != std::string::npos ||
        path.find("/testing/") != std::string::npos) {
      continue;
    }
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (const std::string& literal : StringLiterals(text)) {
      if (LooksLikeControllerLine(literal)) found.insert(literal);
    }
  }
  return {found.begin(), found.end()};
}

// What the controller does with one line: a controller in the line's mode,
// referenced, every output off, that answers nothing. Refused: it answered
// the line with an error.
struct TTaken {
  bool moves = false;
  bool switchesOn = false;
  bool refused = false;
  std::set<int32_t> outputsOn;
};
TTaken TakenByTheController(const std::string& line) {
  ControllerSim sim;
  switch (line[0]) {
    case '@': case '$': sim.mode = 1; break;
    case '#': case '&': sim.mode = 0; break;
    case '!': sim.mode = 4; break;
    default: sim.mode = 2; break;
  }
  sim.referenced = true;
  sim.jobLinesPerTick = 0;
  sim.Receive(line + "\r");
  fake_tvlink::Reset();  // its replies went nowhere
  TTaken taken;
  taken.moves = !sim.MotionLines().empty();
  taken.switchesOn = !sim.OutputOnLines().empty();
  taken.refused = sim.Transcript().find("\n< *") != std::string::npos;
  for (const auto& [output, on] : sim.outputStates) {
    if (on) taken.outputsOn.insert(output);
  }
  return taken;
}

class HoodGateTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    ResetOutputRecord();
    gToolClamped = 0;
    gParamTable[param::SZDZ].value = 0;
  }
  void TearDown() override {
    gHoodOpen = 0;
    TakeHoodOpened();
    ResetOutputRecord();
    CoreTest::TearDown();
  }
};

// Every line of the sources: with the hood open (no output known on) it is
// held back exactly when the controller would set an axis moving or switch
// an output on, and so it is by a lost link (core/link/offline_gate.h); and
// whatever the line switched on, the record knows on.
TEST_F(HoodGateTest, EveryLineOfTheSourcesIsHeldWhenTheControllerWouldMoveOrSwitchOn) {
  const std::vector<std::string> formats = ControllerLinesOfTheSources();
  // The sources hold lines of every kind: moves, homing, outputs, stops.
  ASSERT_GT(formats.size(), 100u);
  int32_t compared = 0;
  int32_t held = 0;
  std::set<TLineKind> kinds;
  for (const std::string& format : formats) {
    for (const std::string& text : FilledIn(format)) {
      ForEachLine(text, [&](std::string_view part) {
        const std::string line(part);
        if (line.empty()) return;
        SCOPED_TRACE("\"" + line + "\" of the format \"" + format.substr(0, format.size() - 1) + "\"");
        const TTaken taken = TakenByTheController(line);
        if (taken.refused) return;  // the controller does nothing with it
        ++compared;
        kinds.insert(ClassifyLine(line).kind);
        ResetOutputRecord();
        gHoodOpen = 1;
        const bool holds = HoodHoldsLine((line + "\r").c_str(), TMotion::Any);
        gHoodOpen = 0;
        EXPECT_EQ(holds, taken.moves || taken.switchesOn) << "moves " << taken.moves << ", on " << taken.switchesOn;
        held += holds ? 1 : 0;
        const uint8_t offline = gOffline;
        gOffline = 1;
        EXPECT_EQ(OfflineHoldsLine((line + "\r").c_str()), taken.moves || taken.switchesOn) << "offline";
        gOffline = offline;
        LearnOutputs(line + "\r", true);
        for (int32_t output : taken.outputsOn) EXPECT_TRUE(OutputKnownOn(output)) << output;
      });
    }
  }
  EXPECT_GT(compared, 1000);
  EXPECT_GT(held, 100);
  for (TLineKind kind : {TLineKind::Neither, TLineKind::Stop, TLineKind::Motion, TLineKind::Homing, TLineKind::Outputs}) {
    EXPECT_TRUE(kinds.count(kind)) << static_cast<int32_t>(kind);
  }
  RecordProperty("formats", static_cast<int>(formats.size()));
  RecordProperty("lines", compared);
}

// With the hood closed nothing is held; open, the stop, a switch-off, the
// queries and the keep-alive go.
TEST_F(HoodGateTest, TheStopsTheSwitchOffsAndTheQueriesAlwaysGo) {
  for (const char* line : {"@B\r", "@S\r", "$B\r", "!X0\r", "!X0,Y0,Z0\r", "@Q242,0\r", "@Q248,0\r", "$A00\r",
                           "A00\r", "Q100,0\r", "@X\r", "@M\r", "@M1\r", "@PZ\r", "@Q242\r", "@I221\r", "D0\r",
                           "$D0\r", "#C43,1\r", "&I222\r", "@GZ0\r"}) {
    gHoodOpen = 1;
    EXPECT_FALSE(HoodHoldsLine(line, TMotion::Any)) << line;
  }
  gHoodOpen = 0;
  for (const char* line : {"$E84,x1000\r", "$HX\r", "@Q242,1\r", "V3,Z0\r"}) {
    EXPECT_FALSE(HoodHoldsLine(line, TMotion::Any)) << line;
  }
}

// A line the table does not know counts as a motion: held with the hood open.
TEST_F(HoodGateTest, AnUnknownLineCountsAsAMotion) {
  gHoodOpen = 1;
  for (const char* line : {"$Q5\r", "!Q\r", "P5\r", "%\r", "!X\r", "@G\r"}) {
    EXPECT_EQ(ClassifyLine(line).kind, TLineKind::Motion) << line;
    EXPECT_TRUE(HoodHoldsLine(line, TMotion::Any)) << line;
  }
}

// The slow jog and the panel's lift go only as what the caller names them,
// and only in their own shape: a probing move at a slow row is no jog.
TEST_F(HoodGateTest, TheOperatorsSlowMovesGoOnlyInTheirShape) {
  gHoodOpen = 1;
  struct TCase {
    const char* line;
    TMotion sentAs;
    bool held;
  };
  const TCase cases[] = {
      {"$L84,x1\r", TMotion::SlowJog, false},      {"$L87,u-9999999\r", TMotion::SlowJog, false},
      {"$E85,x10,y10\r", TMotion::SlowJog, false}, {"$L84,x1\r", TMotion::Any, true},
      {"$L80,x1\r", TMotion::SlowJog, true},       {"$E86,z999999\r", TMotion::PanelLift, true},
      {"$E85,z-5000\r", TMotion::PanelLift, false}, {"$E85,z-5000\r", TMotion::Any, true},
      {"$E82,z-5000\r", TMotion::PanelLift, true}, {"$HZ\r", TMotion::SlowJog, true},
      {"!X100\r", TMotion::SlowJog, true},         {"@Q242,1\r", TMotion::SlowJog, true},
      {"$L84,x1\r$E80,x5\r", TMotion::SlowJog, true},
  };
  for (const TCase& c : cases) EXPECT_EQ(HoodHoldsLine(c.line, c.sentAs), c.held) << c.line;
}

// Each exception by its axis and its direction, as what leaves SendCommand
// with the hood open: for every way a line is sent, every row of the jog's
// speeds, every axis, both signs and both senses of the Z axis. The slow jog
// passes only as a jog of the axis its row is for (either way: the operator
// moves it by hand); the panel's lift only as a relative move of Z at its
// row, and only up, away from the work; the fast jog never.
TEST_F(HoodGateTest, EachExceptionPassesOnlyForItsAxisAndDirection) {
  UseFakeLibrary();
  ControllerSim sim;
  sim.mode = 1;
  sim.AttachToFakeLibrary();
  InitCOMPort();
  // The link as its connect leaves it: online, the controller read back.
  gOffline = gConnectPending = 0;
  gHoodOpen = 1;
  constexpr char kLetters[] = "xyzuXYZU";
  int32_t passed = 0;
  int32_t cases = 0;
  for (const int32_t turned : {0, 1}) {
    gParamTable[param::ZAXDIS].value = turned;
    for (const TMotion sentAs : {TMotion::Any, TMotion::FastJog, TMotion::SlowJog, TMotion::PanelLift}) {
      for (const char command : {'E', 'L'}) {
        for (int32_t row = 80; row <= 87; ++row) {
          for (int32_t axis = 0; axis < 8; ++axis) {
            for (const int32_t distance : {5000, -5000}) {
              const char letter = kLetters[axis];
              const std::string line =
                  "$" + std::string(1, command) + std::to_string(row) + "," + letter + std::to_string(distance) + "\r";
              bool passes = false;
              if (sentAs == TMotion::SlowJog) passes = row == 84 + axis % 4;
              if (sentAs == TMotion::PanelLift) {
                const bool up = turned != 0 ? distance > 0 : distance < 0;
                passes = command == 'E' && row == 85 && letter == 'z' && up;
              }
              SCOPED_TRACE(line.substr(0, line.size() - 1) + " sent as " + std::to_string(static_cast<int>(sentAs)) +
                           ", Z axis turned " + std::to_string(turned));
              const std::size_t before = sim.Lines().size();
              SendCommand(Link(), line.c_str(), sentAs);
              EXPECT_EQ(sim.Lines().size() - before, passes ? 1u : 0u);
              passed += passes ? 1 : 0;
              ++cases;
            }
          }
        }
      }
    }
  }
  // Each slow row passes its axis's four lines (two commands, two signs),
  // relative and absolute, at both senses of Z; the lift one line each.
  EXPECT_EQ(passed, 2 * 4 * 2 * 2 * 2 + 2);
  // Several axes in one line: the diagonal jog at the row of X or Y only,
  // nothing beside the lift's Z.
  const struct {
    const char* line;
    TMotion sentAs;
    bool passes;
  } shapes[] = {
      {"$E84,x10,y10\r", TMotion::SlowJog, true},      {"$L85,x-1,y1\r", TMotion::SlowJog, true},
      {"$E86,x10,y10\r", TMotion::SlowJog, false},     {"$E84,x10,z10\r", TMotion::SlowJog, false},
      {"$E86,z-10,x5\r", TMotion::SlowJog, false},     {"$E85,z-5000,x100\r", TMotion::PanelLift, false},
      {"$E85,z-5000 x100\r", TMotion::PanelLift, false}, {"$E85,z-5000,z9000\r", TMotion::PanelLift, false},
      {"$E85,z-99999999999\r", TMotion::PanelLift, false}, {"$E85,z+5000\r", TMotion::PanelLift, false},
      {"$E85,z0\r", TMotion::PanelLift, false},          {"$E85,z-5000\r", TMotion::FastJog, false},
  };
  gParamTable[param::ZAXDIS].value = 0;
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.line);
    const std::size_t before = sim.Lines().size();
    SendCommand(Link(), shape.line, shape.sentAs);
    EXPECT_EQ(sim.Lines().size() - before, shape.passes ? 1u : 0u);
  }
  RecordProperty("cases", cases);
  CloseLink();
}

// A spindle speed switches the speed's outputs: with the hood open one
// other than 0 is held as any switch-on, 0 goes; once its outputs are known
// on (a speed that went out with the hood shut) the same speed is none.
TEST_F(HoodGateTest, ASpindleSpeedIsASwitchOn) {
  gHoodOpen = 1;
  for (const char* line : {"D0\r", "$D0\r", "D,0\r", "D300\r", "$D-1\r", "$D\r"}) {
    EXPECT_FALSE(HoodHoldsLine(line, TMotion::Any)) << line;
  }
  for (const char* line : {"D1\r", "$D255\r", "D,128\r", "$D100\r"}) EXPECT_TRUE(HoodHoldsLine(line, TMotion::Any)) << line;
  LearnOutputs("$D100\r", true);
  EXPECT_EQ(OutputsKnownOn(), (std::vector<int32_t>{218, 236, 239, 240}));
  EXPECT_FALSE(HoodHoldsLine("D100\r", TMotion::Any));
  EXPECT_FALSE(HoodHoldsLine("D4\r", TMotion::Any));  // its bit and the PWM on already
  EXPECT_TRUE(HoodHoldsLine("D101\r", TMotion::Any));
  LearnOutputs("D0\r", true);
  EXPECT_TRUE(OutputsKnownOn().empty());
}

// An output the program knows on is no switch-on: the outputs' chain sends
// the spindle's state again with the coolant's; the signal byte keeps the
// collet as the program knows it.
TEST_F(HoodGateTest, AnOutputKnownOnIsNoSwitchOn) {
  gHoodOpen = 1;
  EXPECT_TRUE(HoodHoldsLine("@Q242,1\r", TMotion::Any));
  LearnOutputs("@Q242,1\r", true);
  EXPECT_FALSE(HoodHoldsLine("@Q242,1\r", TMotion::Any));
  EXPECT_TRUE(HoodHoldsLine("@Q243,1\r", TMotion::Any));
  // The collet's output is on while the tool is clamped (SZDZ 0).
  EXPECT_TRUE(HoodHoldsLine("$A40\r", TMotion::Any));
  gToolClamped = 1;
  EXPECT_FALSE(HoodHoldsLine("$A40\r", TMotion::Any));
  EXPECT_FALSE(HoodHoldsLine("$A41\r", TMotion::Any));  // the spindle known on too
  EXPECT_TRUE(HoodHoldsLine("$A42\r", TMotion::Any));
  gParamTable[param::SZDZ].value = 1;
  EXPECT_TRUE(HoodHoldsLine("$A40\r", TMotion::Any));
  EXPECT_FALSE(HoodHoldsLine("$A00\r", TMotion::Any));
}

// The record: on from the line that switched it on, whether or not the
// port took it; off once a line that switches it off went out; a byte sets
// all eight.
TEST_F(HoodGateTest, TheRecordFollowsTheLinesThatWentOut) {
  LearnOutputs("@Q100,1\r", false);
  EXPECT_TRUE(OutputKnownOn(100));
  LearnOutputs("@Q100,0\r", false);
  EXPECT_TRUE(OutputKnownOn(100));
  LearnOutputs("Q100,0\r", true);
  EXPECT_FALSE(OutputKnownOn(100));
  LearnOutputs("G4,1\rA03\r", true);
  EXPECT_EQ(OutputsKnownOn(), (std::vector<int32_t>{242, 243}));
  LearnOutputs("!A50\r", true);
  EXPECT_EQ(OutputsKnownOn(), (std::vector<int32_t>{246, 248}));
  LearnOutputs("$A00\r@Q7,1\r", true);
  EXPECT_EQ(OutputsKnownOn(), (std::vector<int32_t>{7}));
}

// SendCommand holds the line: nothing reaches the controller, the trace
// names it, the count of refusals grows, and nothing is recorded on; the
// frame that sent it (a macro, a chain, a mode) shows the error, so the
// hold itself shows none and latches nothing.
TEST_F(HoodGateTest, AHeldLineReachesNoPortAndIsCounted) {
  UseFakeLibrary();
  ControllerSim sim;
  sim.AttachToFakeLibrary();
  InitCOMPort();
  // The link as its connect leaves it: online, the controller read back.
  gOffline = gConnectPending = 0;
  StartProtocolTrace(programDir_ + "TORVIK.PRO", "test");
  gHoodOpen = 1;
  const uint32_t before = HoodRefusals();
  EXPECT_FALSE(SendCommand(Link(), "@Q242,1\r"));
  EXPECT_FALSE(SendCommand(Link(), "$E4,x1000\r"));
  EXPECT_FALSE(SendCommand(Link(), "G4,100\rV4,x100\r"));
  EXPECT_FALSE(SendCommand(Link(), "V4,x100\rG4,100\r"));
  EXPECT_TRUE(SendCommand(Link(), "@B\r"));
  EXPECT_TRUE(SendCommand(Link(), "$L84,x1\r", TMotion::SlowJog));
  EXPECT_EQ(HoodRefusals() - before, 4u);
  EXPECT_EQ(sim.Lines(), (std::vector<std::string>{"@B", "$L84,x1"}));
  EXPECT_FALSE(OutputKnownOn(242));
  EXPECT_TRUE(boxes_.Shown().empty());
  EXPECT_FALSE(TakeHoodOpened());
  StopProtocolTrace();
  EXPECT_NE(ReadProgramFile("TORVIK.PRO").find("Protective hood open, not sent: @Q242,1"), std::string::npos);
  EXPECT_NE(ReadProgramFile("TORVIK.PRO").find("Protective hood open, not sent: G4,100 V4,x100"), std::string::npos);
  CloseLink();
}

}  // namespace
