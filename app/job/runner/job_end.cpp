// The ends of a job: the stop (states 40 to 45), repeat or finish (600 to
// 606) with the job end step, the abort end (42), the controller-error
// sequence (450 to 461), the offline simulation (500 to 503) and the end of
// a stop given up (607).
#include <cstdint>

#include "core/base/controller_status.h"
#include "core/base/error_messages.h"
#include "core/base/protocol_trace.h"
#include "core/base/state_stack.h"
#include "core/commands/command_sequencer.h"
#include "core/link/controller_caps.h"
#include "core/link/link_loss.h"
#include "core/link/motion_stop.h"
#include "core/link/stop_watch.h"
#include "core/params/param_files.h"
#include "core/params/registry_settings.h"
#include "core/program/hood_interlock.h"
#include "core/seams/ui_texts.h"
#include "job/load/job_loader.h"
#include "job/runner/macros/macro_executor.h"
#include "job/runner/job_runner.h"
#include "job/runner/job_windows.h"
#include "job/runner/runner_state.h"
#include "job/runner/send_and_wait.h"
#include "job/runner/job_terms.h"
#include "job/runner/shared_steps.h"
#include "job/runner/job_states.h"
#include "core/base/param_table.h"
#include "core/params/macro_file.h"
#include "core/base/job_outputs.h"
#include "core/base/probe_direction.h"

namespace {

constexpr int32_t kStandstillPoll_ms = 200;
constexpr int32_t kErrorStandstillPoll_ms = 50;
constexpr int32_t kOfflineStep_ms = 500;
constexpr int32_t kOfflineDone = 100;
// Output codes of SetOutputBits: +n sets bit n-1.

// The job states in which the job is known to stand: not started or ended
// (0); the resume question, before anything is sent (its resume point
// stays); a controller error shown once the machine stood (461); the job
// offline and the job the lost link stopped (500 to 504); a slot sensor's
// answer, asked once the machine stood (655, 659); the program pause whose
// question waits for the operator (the machine stood before it was asked; a
// stop would drop what the controller holds); a stop given up, whose lines
// went out with the outputs off (607). Every other state counts as moving.
struct TStandingStates {
  int32_t first;
  int32_t last;
};
constexpr TStandingStates kStandingJobStates[] = {{0, 0},          {jsStartChoice, jsStartChoice},
                                                  {461, 461},      {jsOffline, jsLinkLost},
                                                  {655, 655},      {659, 659},
                                                  {jsPauseQuestion, jsPauseQuestion}, {jsStopGivenUp, jsStopGivenUp}};

// "@B" drops the lines still waiting in the controller's buffer: an output
// whose switching line may still have waited there counts as off, the safe
// side, so that no byte sent after the stop switches it on.
void CountDroppedOutputsOff() {
  TJobRunner& r = gRunner;
  r.outputByte = static_cast<uint8_t>(r.outputByte & ~r.outputsOnUnconfirmed);
}

void SaveLastTool() {
  const int32_t mode = Param(param::WW);
  if (mode != 0 && mode != 3) return;
  WriteSetting(setting::LastTool, gActiveTool, 0, nullptr);
}

// The stop's own byte, sent before its lift, switches nothing on: an output
// the machine has on may stay on for the lift (a spindle turning in the
// cut), one the "@B" may have dropped counts as off.
void Stop() {
  TJobRunner& r = gRunner;
  SendAwaited("@B\r");
  r.stopWaits = true;
  CountDroppedOutputsOff();
  if (gLargeFileLevel == 0) gRedrawPreview = 1;
  gJobState = 41;
}

// Switches the output off and sends the byte. A stopped job's byte goes out
// whatever changed: the machine may have run more or less of the outputs'
// lines than the program sent.
void SwitchOffAndSend(int32_t output) {
  SetOutputBits(-output, 0, !gJobStopFlag);
  if (gJobStopFlag) SendOutputByte();
}

// Whether the job's end lifts the tool to the safe height. Never with LVZ 1
// (Z stays where the job left it) nor with the hood open (the lift would be
// a move the job makes on its own; the operator lifts it slowly at the manual
// panel). A stopped job's lift only goes up, out of the work: a tool that
// stands above the safe height (a park or changer move, a rapid at the
// clearance) stays where the stop left it. The job's ordinary end keeps
// NOZD's choice.
bool EndLiftsToSafeHeight(int32_t safe) {
  if (Param(param::LVZ) == 1 || !HoodAllows()) return false;
  if (gJobStopFlag) return ZDown(Saturate32(int64_t{safe} - gMachinePos[2])) < 0;
  return !(safe >= gMachinePos[2] && Param(param::NOZD) != 0);
}

// Keeps where the machine stands for a resume, lifts and switches everything off.
void EndOnMachine() {
  TJobRunner& r = gRunner;
  SendAwaited("@@\r@M2\r");
  TJobResumeRecord& saved = r.resumeRecord;
  saved.x = gMachinePos[0];
  saved.y = gMachinePos[1];
  saved.z = gMachinePos[2];
  saved.u = gMachinePos[3];
  const bool knife = gTangentialKnife && Param(param::SCHNENA) == 1 && IsKnifeTool(gActiveTool);
  if (knife && Param(param::X4AN) != 0) saved.u %= Param(param::X4AN);
  saved.tool = ToolChangeMode() ? gDisplayedTool : gActiveTool;
  saved.outputByte = r.outputByte;
  saved.spindle = r.spindleValue;
  saved.fromWalk = false;
  r.resumeOutlivesLink = false;
  ProtocolNote(Format("Saved Pos. X = %d", saved.x).c_str());
  ProtocolNote(Format("Saved Pos. Y = %d", saved.y).c_str());
  ProtocolNote(Format("Saved Pos. Z = %d", saved.z).c_str());
  ProtocolNote(Format("Saved Pos. 4 = %d", saved.u).c_str());
  ProtocolNote(Format("Saved Pen = %d", saved.tool).c_str());
  ProtocolNote(Format("Saved Sigs = %02Xhex", saved.outputByte).c_str());
  ProtocolNote(Format("Saved spindle = %d", saved.spindle).c_str());
  SetOutputBits(-kCoolant, 0, false);
  SwitchOffAndSend(kDosing);
  const int32_t safe = SafeHeight();
  if (EndLiftsToSafeHeight(safe)) SendLine("V3,Z%d\r", safe);
  SendLine("D0\r");
  r.spindleValue = 0;
  SetOutputBits(-kSpindle, 0, false);
  if (!gJobStopFlag) SetOutputBits(kJobEnd, 0, false);
  SwitchOffAndSend(kJobRunning);
  for (int32_t output = 100; output <= 107; ++output) SendLine("Q%d,0\r", output);
  SendLine("W100\r");
  StartWait();
  gJobState = 44;
  RunMacroIfDefined(kJobEndMacro);
}

void CloseDialog() { JobWindows().CloseJobDialog(); }

void RepeatOrFinish() {
  auto again = [] {
    SendLine("@N0\r");
    NoteElementCounterSet(0);
    CloseDialog();
    if (Param(param::SEP) != 0) PushParkMove();
    gJobState = 601;
  };
  if (Param(param::AW) != 0 && DialogBoxEnabled("wiederholung") && !gJobStopFlag) {
    gSentElementCount = 0;
    again();
    return;
  }
  // A count that a start did not set again (below 0 after an earlier job)
  // asks for no further run either.
  const int32_t before = gJobCopies--;
  if (before <= 0 || gJobStopFlag) {
    SetOutputBits(-kJobEnd, 0, true);
    gJobState = 603;
    return;
  }
  again();
}

void TakeResumePoint() {
  TJobRunner& r = gRunner;
  gJobResumeElement = gReportedElement;
  ProtocolNote(Format("Saved command = %d", gJobResumeElement).c_str());
  SendLine("C10\r");
  r.lines = {"@M\r"};
  if (gRotaryEngraving && Param(param::RAENA) != 0) {
    r.lines.push_back("@M0\r");
    r.lines.push_back(Format("#NU,%d\r", Param(param::X4AN)));
    r.lines.push_back("@M2\r");
  }
  r.lines.push_back("");
  r.lineIndex = 0;
  gJobState = 605;
}

// The saved controller error shown and the job ended (42): the output byte
// counted off but the collet, the positions read.
void ShowSavedErrorAndEnd() {
  SetOutputBits(0, 0, false);
  SetOutputBits(kCollet, 0, false);
  CheckJobStateTimeout(0);
  ShowError(kControllerErrorBase + gRunner.savedError, 0, nullptr);
  gRunner.savedError = 0;
  gJobState = jsAbortEnd;
  // The error stopped the machine where the program does not know (a limit
  // switch, a stall): its positions are read before the job ends, for the
  // position window and whatever moves next.
  PushCommand(cmdReadAllPositions);
}

void ShowControllerError() {
  SendLine(Param(param::SZDZ) != 0 ? "$A00\r" : "$A40\r");
  ShowSavedErrorAndEnd();
}

void ShowOfflineStep() {
  TJobWindows& windows = JobWindows();
  ShowMotionStatus(1);
  StartWait();
  windows.SetJobDialogText("Label1", UiText(6, 27));
  windows.SetJobDialogLeftJustified("Label1");
  windows.SetJobDialogText("Label2", Format("%d%%", gRunner.offlineCounter).c_str());
  ShowStatusTool(1);
  gJobState = jsOfflineStep;
}

void OfflineStep() {
  TJobRunner& r = gRunner;
  gJobStopFlag = false;
  if (WaitedLongerThan(kOfflineStep_ms)) {
    ++r.offlineCounter;
    gJobState = 501;
  }
  if (r.offlineCounter > kOfflineDone) {
    LeaveJob();
    CloseDialog();
    ShowMotionStatus(0);
    Stopwatch(2);
    if (Param(param::SEP) != 0) PushParkMove();
  }
}


}  // namespace

void LeaveJob() {
  // Before its first step the job has not saved the zero points yet.
  const bool started = gJobState != 0;
  gJobState = 0;
  gRunner.stopWaits = false;
  StateStackOp(soPop);
  if (started) SaveZeroPoints(true);
}

void EndJob() {
  if (gHoodOpen) ShowError(kHoodOpenError, 0, nullptr);
  LeaveJob();
  SaveLastTool();
  CloseDialog();
  Stopwatch(2);
  if (Param(param::SEP) != 0 && !gJobStopFlag) PushParkMove();
  gJobStopFlag = false;
}

void AbortEnd() {
  if (gHoodOpen) ShowError(kHoodOpenError, 0, nullptr);
  LeaveJob();
  SaveLastTool();
  CloseDialog();
}

bool JobMayMove() {
  for (const TStandingStates& standing : kStandingJobStates) {
    if (gJobState >= standing.first && gJobState <= standing.last) return false;
  }
  return true;
}

namespace {

// The resume point of a stop that does not wait for the machine: what a
// stop on the machine would save (EndOnMachine), the position the machine
// stopped at not known; the element the controller reported last.
void KeepResumePointAtOnce(const char* note) {
  TJobRunner& r = gRunner;
  TJobResumeRecord& saved = r.resumeRecord;
  saved.x = r.lastPos[0];
  saved.y = r.lastPos[1];
  saved.z = r.lastPos[2];
  saved.u = r.lastPos[3];
  saved.tool = ToolChangeMode() ? gDisplayedTool : gActiveTool;
  saved.outputByte = r.outputByte;
  saved.spindle = r.spindleValue;
  saved.fromWalk = true;
  gJobResumeElement = gReportedElement;
  JobNote(note);
  ProtocolNote(Format("Saved command = %d", gJobResumeElement).c_str());
}

// The spindle's value 0 ("D0"), and the stop's outputs and job-running off
// in one byte, after a "@B". The byte goes out whatever the program counts
// on: the "@B" dropped the lines still waiting, among them those of the
// job's end or of its stop that switched these outputs off (the output
// record let them go as those lines went out).
void SwitchJobOutputsOffAtOnce() {
  TJobRunner& r = gRunner;
  SendLine("D0\r");
  r.spindleValue = 0;
  CountDroppedOutputsOff();
  for (int32_t code : kOutputsOffOnStop) SetOutputBits(-code, 0, false);
  SetOutputBits(-kJobRunning, 0, false);
  SendOutputByte();
}

// The stop that waits for no reply, for a job whose controller may not
// answer again or whose program ends: "@B" (while the port is open), the
// tool the spindle holds shown, the running macro cancelled, "D0" and the
// stop's outputs and job-running off; the resume point is the element the
// controller reported last.
void StopJobAtOnce(const char* note) {
  StopWhateverMoves();
  // Unless the job's stop already did, before a collet macro is cancelled
  // (while one runs it keeps the tool shown itself).
  if (!gJobStopFlag) ShowToolInSpindle(gJobState);
  CancelMacro();
  KeepResumePointAtOnce(note);
  SwitchJobOutputsOffAtOnce();
  gRunner.stopWaits = false;
  gJobStopFlag = true;
}

}  // namespace

void StopJobOnLinkLoss() {
  if (!JobMayMove()) return;
  StopJobAtOnce("Job stopped: link lost");
  gRunner.resumeOutlivesLink = true;
  gJobState = jsLinkLost;
}

void StopJobOnLeaving() {
  if (!JobMayMove()) return;
  StopJobAtOnce("Cancel job");
  CloseDialog();
  gJobState = 0;
}

bool JobStopWaits() { return gRunner.stopWaits; }

void GiveUpJobStop() {
  TJobRunner& r = gRunner;
  r.stopWaits = false;
  GiveUpStop();
  SwitchJobOutputsOffAtOnce();
  // An error sequence leaves the resume point as it was.
  if (r.savedError == 0) KeepResumePointAtOnce("Job stopped: the machine did not come to a stand");
  gJobStopFlag = true;
  gJobState = jsStopGivenUp;
}

uint32_t TakeStopOutputsOff() {
  uint8_t& byte = gRunner.outputByte;
  uint32_t wereOn = 0;
  for (int32_t code : kOutputsOffOnStop) wereOn |= byte & (1u << (code - 1));
  byte = static_cast<uint8_t>(byte & ~wereOn);
  return wereOn;
}

bool RunEndState(int32_t state) {
  TJobRunner& r = gRunner;
  switch (state) {
    case jsStop: Stop(); return true;
    case 41:
      if (ReplyArrived()) gJobState = jsIdleQuery;
      return true;
    case jsAbortEnd: AbortEnd(); return true;
    case jsJobEnd: EndOnMachine(); return true;
    case 44:
      if (WaitedLongerThan(kStandstillPoll_ms)) {
        SendAwaited("@X\r");
        gJobState = 45;
      }
      return true;
    case 45:
      if (!ReplyArrived()) return true;
      if (gMachineMoving) {
        StartWait();
        gJobState = 44;
      } else {
        gJobState = jsRepeatOrFinish;
        PushCommand(cmdReadZ);
      }
      return true;
    case jsOffline:
      Stopwatch(3);
      gJobState = 501;
      return true;
    case 501: ShowOfflineStep(); return true;
    case jsOfflineStep: OfflineStep(); return true;
    case jsOfflineQuery:
      r.offlineCounter = kOfflineDone + 1;
      gJobState = jsOfflineStep;
      return true;
    case jsLinkLost:
      // The operator learns why the job stopped: the controller error its
      // error sequence was stopping on, and "Verbindung abgebrochen".
      if (r.savedError != 0) {
        ShowError(kControllerErrorBase + r.savedError, 0, nullptr);
        r.savedError = 0;
      }
      ReportLinkBroken();
      EndJob();
      return true;
    case jsStopGivenUp:
      if (r.savedError != 0) {
        ShowSavedErrorAndEnd();
      } else {
        EndJob();
      }
      return true;
    case jsRepeatOrFinish: RepeatOrFinish(); return true;
    case 601:
      MakeJobDialog();
      SendAwaited("@M2\r");
      gJobState = 602;
      return true;
    case 602:
      if (ReplyArrived() && !r.dialogRequest) gJobState = jsStreamStart;
      return true;
    case 603:
      if (gJobStopFlag) {
        SendAwaited("@N\r");
        gJobState = 604;
      } else {
        gJobResumeElement = 0;
        EndJob();
      }
      return true;
    case 604:
      if (ReplyArrived()) TakeResumePoint();
      return true;
    case 605:
      if (r.lineIndex >= static_cast<int32_t>(r.lines.size())) {
        EndJob();
        return true;
      }
      SendAwaited(r.lines[r.lineIndex].c_str());
      gJobState = 606;
      return true;
    case 606:
      if (!ReplyArrived()) return true;
      ++r.lineIndex;
      if (r.lineIndex >= static_cast<int32_t>(r.lines.size()) || r.lines[r.lineIndex].empty()) {
        EndJob();
      } else {
        gJobState = 605;
      }
      return true;
    default:
      return false;
  }
}

bool RunErrorState(int32_t state) {
  if (!InControllerErrorSequence(state)) return false;
  if (state == jsControllerError) {
    SendAwaited("@B\r");
    gRunner.stopWaits = true;
    gJobState = 451;
    return true;
  }
  if (!ReplyArrived()) return true;
  if (state <= 458) {
    SendAwaited(Format("@Q%d,0\r", 100 + state - 451).c_str());
    gJobState = state + 1;
  } else if (state == 459) {
    SendAwaited("@X\r");
    StartWait();
    gJobState = 460;
  } else if (state == 460) {
    if (!gMachineMoving) {
      SendAwaited("@M1\r");
      gRunner.stopWaits = false;
      gJobState = 461;
    } else if (WaitedLongerThan(kErrorStandstillPoll_ms)) {
      gJobState = 459;
    }
  } else {
    ShowControllerError();
  }
  return true;
}
