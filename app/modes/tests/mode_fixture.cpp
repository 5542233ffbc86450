// Fixture of the machine-mode tests.
#include "modes/tests/mode_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <utility>

#include "core/base/controller_status.h"
#include "core/base/file_names.h"
#include "core/base/ms_clock.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/link/line_kinds.h"
#include "core/params/units.h"
#include "core/program/window_timers.h"
#include "job/job_install.h"
#include "job/job_reset.h"
#include "modes/digitize/digitize.h"
#include "modes/digitize/digitize_window.h"
#include "modes/modes_install.h"
#include "modes/modes_reset.h"
#include "sim/fake_tvlink.h"

// State is reset before the job and the modes are installed, so nothing of an earlier test reaches
// them. The script lists and counters start empty for the same reason.
void ModeTest::SetUp() {
  CommandTest::SetUp();
  ResetJobState();
  ResetModesState();
  InitProgramFileNames();
  InstallJob();
  InstallModes();
  scripts_.clear();
  pending_.clear();
  stopEndsMove_ = false;
  linesSeen_ = 0;
  sinceDisplay_ms_ = 0;
  // Taken last, as the baseline for TearDown: only waits added during the test itself count there.
  unnamedWaitsAtStart_ = UnnamedStandstillWaits();
}

void ModeTest::DigitizeTick() {
  ModeStep();
  ShowDigitizeForm();
}

// Enters digitizing and ticks until sub-step 10, then fills in the form. X 0 to 10 by 5 gives
// three columns, Y 0 to 5 by 5 gives two rows. Returns false, with the fields untouched, if the
// sub-step is not reached within the limit.
bool ModeTest::ReadyToDigitizeA3x2Grid(int32_t limit_ms) {
  StateStackOp(soPush, psDigitize);
  for (int32_t elapsed = 0; elapsed < limit_ms && gDigitizeSubStep != 10; elapsed += 5) DigitizeTick();
  if (gDigitizeSubStep != 10) return false;
  const std::pair<TDigitizeField, double> fields[] = {
      {TDigitizeField::MinX, 0},   {TDigitizeField::MaxX, 10},   {TDigitizeField::DiffX, 5},
      {TDigitizeField::MinY, 0},   {TDigitizeField::MaxY, 5},    {TDigitizeField::DiffY, 5},
      {TDigitizeField::StartZ, 2}, {TDigitizeField::Retract, 1}};
  for (const auto& [field, value] : fields) RecordingDigitizeWindow().SetField(field, value);
  return true;
}

void ModeTest::TearDown() {
  // Every wait for standstill a mode ran is one it names (the walk of the
  // waits in standstill_wait_test.cpp starts from those names).
  EXPECT_EQ(UnnamedStandstillWaits(), unnamedWaitsAtStart_);
  // Undone in the reverse order of SetUp, with the base fixture last.
  ResetModesState();
  ResetJobState();
  CommandTest::TearDown();
}

// One 5 ms step of the test world: due probe events arrive first, then the program's timer runs,
// then the lines it has just sent are answered, and finally the display timers run when their
// period is full.
void ModeTest::ModeStep() {
  for (auto event = pending_.begin(); event != pending_.end();) {
    if (MsSince(event->due_ms) < 0) {
      ++event;
      continue;
    }
    // The height is set before the event goes out, so whoever reacts to the event already finds
    // the Z position of the touch.
    sim_->positions[2] = event->z_um;
    sim_->SendEvent(event->event);
    stopEndsMove_ = true;
    // erase returns the following element, which is why the loop header has no increment.
    event = pending_.erase(event);
  }
  TimerStep();
  TakeNewLines();
  sinceDisplay_ms_ += 5;
  if (sinceDisplay_ms_ >= kShowTimer_ms) {
    // Subtracting the period instead of zeroing keeps the remainder, so the average rate holds
    // even if the period is no multiple of 5.
    sinceDisplay_ms_ -= kShowTimer_ms;
    ShowTimerW1Timer();
    ShowTimerW2Timer();
  }
}

// A time that is no multiple of 5 is rounded up: 12 ms runs three steps.
void ModeTest::RunModes(int32_t ms) {
  for (int32_t elapsed = 0; elapsed < ms; elapsed += 5) ModeStep();
}

// The current state is held apart from the stacked ones, so both places have to be searched.
bool ModeTest::OnStack(int32_t state) {
  if (gProgramState == state) return true;
  for (int32_t i = 0; i < gStateDepth; ++i) {
    if (gStateStack[i] == state) return true;
  }
  return false;
}

// Steps before it looks, so at least one step runs even if the state is already gone. False means
// the limit ran out.
bool ModeTest::RunUntilGone(int32_t state, int32_t limit_ms) {
  for (int32_t elapsed = 0; elapsed < limit_ms; elapsed += 5) {
    ModeStep();
    if (!OnStack(state)) return true;
  }
  return false;
}

// Unlike OnStack, a state lying beneath another one does not count here.
bool ModeTest::RunUntilCurrent(int32_t state, int32_t limit_ms) {
  for (int32_t elapsed = 0; elapsed < limit_ms; elapsed += 5) {
    ModeStep();
    if (gProgramState == state) return true;
  }
  return false;
}

void ModeTest::ConnectTo(bool referenced) {
  // Set before connecting, so the connection already meets the machine in this condition. The
  // lines of the connection are then dropped, leaving a test only its own.
  sim_->referenced = referenced;
  Connect();
  ClearSentLines();
}

void ModeTest::ClearSentLines() {
  sim_->ClearLog();
  // This is an index into the log just emptied. Left at its old value, it would make TakeNewLines
  // pass over new lines until the log had grown that long again.
  linesSeen_ = 0;
}

void ModeTest::StartTranscript() {
  StartProtocolTrace(programDir_ + "TORVIK.PRO", "test");
  transcriptStart_ms_ = gMsClock;
}

// Rewrites the times in the trace relative to StartTranscript, so that the text does not depend on
// the clock's start: with a start at 5000, time 5120 becomes 120. Lines without the number and
// time head are kept as they are.
std::string ModeTest::Transcript() const {
  std::istringstream trace(ReadProgramFile("TORVIK.PRO"));
  std::string text;
  std::string line;
  while (std::getline(trace, line)) {
    int number = 0;
    int time = 0;
    int consumed = 0;
    // %n stores how many characters were read but does not add to the result, so 2 means that both
    // numbers were found.
    if (std::sscanf(line.c_str(), "%d : %d :%n", &number, &time, &consumed) == 2) {
      char head[32];
      std::snprintf(head, sizeof head, "%5d : % 8d :", number, static_cast<int>(time - transcriptStart_ms_));
      line = head + line.substr(static_cast<std::size_t>(consumed));
    }
    text += line + "\n";
  }
  return text;
}

std::string ModeTest::LinesAfter(const ControllerSim& sim, const std::string& from) {
  std::string text;
  bool seen = false;
  for (const std::string& line : sim.Lines()) {
    // Appending before the comparison leaves out the first match itself. For the lines A, B, C and
    // from = A the result is "B|C|"; it is empty if the line was never sent.
    if (seen) text += line + "|";
    seen = seen || line == from;
  }
  return text;
}

// Registers the line as silent in the simulator, since TakeNewLines queues the scripted reply
// instead. The carriage return is added here, so the caller passes the reply without it.
void ModeTest::Answer(const std::string& line, const std::string& reply) {
  sim_->silentLines.insert(line);
  scripts_.push_back({line, reply + "\r", 0, 0, 0});
}

// The line is acknowledged at once with a bare carriage return; the touch follows after_ms later
// from ModeStep, with Z at z_um. The script stays and serves each repetition of the line.
void ModeTest::ScriptProbe(const std::string& line, uint8_t event, int32_t z_um, int32_t after_ms) {
  sim_->silentLines.insert(line);
  scripts_.push_back({line, "\r", event, z_um, after_ms});
}

// The script is removed after its first use. Several for the same line are used in the order they
// were added, so repeated probes can touch at different heights.
void ModeTest::ScriptProbeOnce(const std::string& line, uint8_t event, int32_t z_um, int32_t after_ms) {
  sim_->silentLines.insert(line);
  scripts_.push_back({line, "\r", event, z_um, after_ms, true});
}

// With no event and a bare acknowledgement, the move is ended only by the next "@B"; until then
// the simulator is told to report itself moving.
void ModeTest::ScriptMoveUntilStop(const std::string& line) {
  sim_->silentLines.insert(line);
  scripts_.push_back({line, "\r", 0, 0, 0, false, true});
}

void ModeTest::SetParam(int32_t number, int32_t value) { gParamTable[number].value = value; }

void ModeTest::SetTable(const int32_t (&limits)[3][2]) {
  gMachineReferenced = gHomingCompleted = 1;
  gOffline = 0;
  // Row by axis, the first column going to the parameters from ABNX on and the second to those
  // from ABMX on; this relies on the three numbers of each group being consecutive.
  for (int32_t axis = 0; axis < 3; ++axis) {
    SetParam(param::ABNX + axis, limits[axis][0]);
    SetParam(param::ABMX + axis, limits[axis][1]);
  }
}

void ModeTest::SetToolLengths() {
  gToolSensorAvailable = 1;
  SetParam(param::WLENA, 1);
  SetParam(param::WLENR, 1);
  SetParam(param::WLEN1, 10000);
  SetParam(param::WLEN1 + 1, 12500);
  // Called last, when the sensor flag and both lengths are in place. The lengths differ by 2500,
  // so mixing up the two tools shows in a result.
  SetToolLengthBase();
}

// Handles each logged line once, linesSeen_ marking how far it has come. The first script with the
// same text wins.
void ModeTest::TakeNewLines() {
  const std::vector<std::string>& lines = sim_->Lines();
  for (; linesSeen_ < lines.size(); ++linesSeen_) {
    const std::string& line = lines[linesSeen_];
    // A machine that never stands reports no end of the move its stop met.
    if (line == "@B" && stopEndsMove_ && !sim_->neverStands) {
      // Cleared before the event is sent, so one stop ends one move and a second "@B" reports
      // nothing.
      stopEndsMove_ = false;
      sim_->SendEvent(1);
    }
    bool scripted = false;
    for (auto script = scripts_.begin(); script != scripts_.end(); ++script) {
      if (script->line != line) continue;
      fake_tvlink::QueueReply(script->reply);
      // The delay counts from the moment the line is noticed, not from when the script was set up.
      if (script->event != 0) pending_.push_back({gMsClock + script->after_ms, script->event, script->z_um});
      if (script->event == 0 && script->reply == "\r") stopEndsMove_ = true;
      if (script->reportsMoving) sim_->movingUntilStop = true;
      scripted = true;
      // Erasing invalidates the iterator, so the loop has to be left right after it.
      if (script->once) scripts_.erase(script);
      break;
    }
    // A simulator that moves by itself needs no help; a line it refuses does not move.
    if (!scripted && sim_->mode == 1 && sim_->moveUnitsPerTick == 0 && sim_->errorReplies.count(line) == 0) {
      MoveMachine(line);
    }
  }
}

// "$E<slot>,x<dx>,y<dy>,z<dz>,u<du>" moves by the distances (upper-case
// letters move to the position); "$H<axes>" homes the axes to 0.
void ModeTest::MoveMachine(const std::string& line) {
  if (line.rfind("$H", 0) == 0) {
    for (char axis : line.substr(2)) {
      const std::string letters = "XYZU";
      const std::size_t index = letters.find(axis);
      if (index != std::string::npos) sim_->positions[index] = 0;
    }
    return;
  }
  if (line.rfind("$E", 0) != 0) return;
  std::size_t comma = line.find(',');
  // Starting at the first comma skips the slot, and the length check ends the loop at a trailing
  // comma. From X 100, "$E1,x500,Y200" leads to X 600 and Y 200.
  while (comma != std::string::npos && comma + 1 < line.size()) {
    const char letter = line[comma + 1];
    // atoi stops at the next comma, so it reads just this axis's number, sign included.
    const int value = std::atoi(line.c_str() + comma + 2);
    const std::string lower = "xyzu";
    const std::string upper = "XYZU";
    if (const std::size_t axis = lower.find(letter); axis != std::string::npos) {
      sim_->positions[axis] += value;
    } else if (const std::size_t axisTo = upper.find(letter); axisTo != std::string::npos) {
      sim_->positions[axisTo] = value;
    }
    comma = line.find(',', comma + 1);
  }
}

// Motion and homing count in any case, outputs only if at least one is switched on; a line that
// merely switches outputs off gives false.
bool ModeTest::LineActs(std::string_view line) {
  const TLineEffect effect = ClassifyLine(line);
  if (effect.kind == TLineKind::Motion || effect.kind == TLineKind::Homing) return true;
  for (int32_t i = 0; i < effect.switchCount; ++i) {
    if (effect.kind == TLineKind::Outputs && effect.switches[i].on) return true;
  }
  return false;
}

void ModeTest::ClearSubSteps() {
  for (const TModeTable& table : ModeTables()) table.steps().GoTo(0);
}

// Sets a mode directly at a sub-step without running the ones before it. The sub-step must be set
// last, because ClearSubSteps puts the steps of every mode table back to 0.
void ModeTest::PlaceModeAt(int32_t state, TModeSteps& steps, int32_t subStep) {
  ClearSubSteps();
  ResetStateStack();
  StateStackOp(soPush, state);
  MarkCurrentStateStarted();
  steps.GoTo(subStep);
}
