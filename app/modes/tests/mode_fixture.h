// Fixture of the machine-mode tests: the command-sequencer fixture (a
// simulated controller on the fake library, a driven clock) with the job code
// and the modes installed, the display timers' companions, a machine that
// moves as its positioning lines say, scripted answers for what the simulator
// does not know, and the protocol trace as the transcript of a mode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "modes/shared/mode_steps.h"
#include "modes/shared/mode_windows.h"
#include "testing/command_fixture.h"

class ModeTest : public CommandTest {
 protected:
  void SetUp() override;
  void TearDown() override;

 public:
  // One TimerStep; every 100 ms the display timers ShowTimerW1 and ShowTimerW2.
  void ModeStep();
  void RunModes(int32_t ms);
  // Ticks until the state is neither current nor waiting on the stack; false
  // when limit_ms passed first.
  bool RunUntilGone(int32_t state, int32_t limit_ms = 30000);
  // Ticks until the state is current; false when limit_ms passed first.
  bool RunUntilCurrent(int32_t state, int32_t limit_ms = 30000);
  static bool OnStack(int32_t state);

  // Whether the line moves, homes or switches an output on.
  static bool LineActs(std::string_view line);
  // Every mode's sub-step back to 0; then only `state`, begun, on the stack,
  // its mode at `subStep` (the walks over every sub-step of the tables).
  static void PlaceModeAt(int32_t state, TModeSteps& steps, int32_t subStep);
  static void ClearSubSteps();

  // Connects to the simulated controller (referenced or not) and clears its log.
  void ConnectTo(bool referenced);
  // Clears the controller's log of lines taken; the fixture's answers
  // (Answer, ScriptProbe) go on answering what follows.
  void ClearSentLines();
  // Starts the protocol trace; Transcript() is the trace from here on, its
  // times counted from this moment.
  void StartTranscript();
  std::string Transcript() const;
  // The lines the controller took after the first one equal to `from`, each ended by "|".
  static std::string LinesAfter(const ControllerSim& sim, const std::string& from);

  // The simulator keeps silent on `line`; the fixture answers `reply` (a
  // line without its CR).
  void Answer(const std::string& line, const std::string& reply);
  // A probing line: acknowledged, then after_ms later the probe event
  // (6 touched, 7 released) with the machine's Z at z_um; the "@B" that stops
  // the move is followed by the move-done event. Event 0: a move that goes on
  // until "@B" stops it.
  void ScriptProbe(const std::string& line, uint8_t event, int32_t z_um, int32_t after_ms);
  // The same for the next time the line is sent only: scripts of one line
  // queued this way answer its sendings in turn.
  void ScriptProbeOnce(const std::string& line, uint8_t event, int32_t z_um, int32_t after_ms);
  // A move that goes on until "@B" stops it and meanwhile counts as moving
  // in the replies to "@X".
  void ScriptMoveUntilStop(const std::string& line);

  // Digitizing: one tick with the window's companion; the mode pushed and at
  // rest with its window up, its fields a 3 x 2 grid over X 0..10 mm,
  // Y 0..5 mm, spacing 5 mm, start height 2 mm, retract 1 mm (false when
  // it did not come to rest within limit_ms).
  void DigitizeTick();
  bool ReadyToDigitizeA3x2Grid(int32_t limit_ms = 5000);

  static void SetParam(int32_t number, int32_t value);
  // The soft limits of X, Y and Z ({min, max} each) with the machine
  // referenced, homed and online; MBC decides whether they hold.
  static void SetTable(const int32_t (&limits)[3][2]);
  // Tool-length compensation on: tool 1 (10000) is the reference, tool 2 12500.
  static void SetToolLengths();
  TRecordingModeWindows& WindowLog() { return RecordingModeWindows(); }

 private:
  struct Scripted {
    std::string line;
    std::string reply;
    uint8_t event = 0;
    int32_t z_um = 0;
    int32_t after_ms = 0;
    bool once = false;
    bool reportsMoving = false;
  };
  struct PendingEvent {
    int32_t due_ms;
    uint8_t event;
    int32_t z_um;
  };
  // The sent lines not yet looked at: the fixture's answers, and the
  // positioning moves the machine makes.
  void TakeNewLines();
  void MoveMachine(const std::string& line);

  std::vector<Scripted> scripts_;
  std::vector<PendingEvent> pending_;
  bool stopEndsMove_ = false;
  std::size_t linesSeen_ = 0;
  int32_t sinceDisplay_ms_ = 0;
  uint32_t unnamedWaitsAtStart_ = 0;
  int32_t transcriptStart_ms_ = 0;
};
