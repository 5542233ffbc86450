// Start, restart and resume of a job, states 80 to 86, and the resume point
// that a stopped job leaves behind.
#include <algorithm>
#include <cstdlib>
#include <numbers>

#include "core/base/controller_status.h"
#include "core/base/job_outputs.h"
#include "core/base/ms_clock.h"
#include "core/base/param_table.h"
#include "core/link/controller_caps.h"
#include "core/params/macro_file.h"
#include "core/params/param_files.h"
#include "core/params/units.h"
#include "core/seams/ui_texts.h"
#include "job/load/job_loader.h"
#include "job/model/data_format.h"
#include "job/runner/feed_rows.h"
#include "job/runner/job_runner.h"
#include "job/runner/job_states.h"
#include "job/runner/job_terms.h"
#include "job/runner/job_windows.h"
#include "job/runner/runner_state.h"
#include "job/runner/send_and_wait.h"
#include "job/runner/shared_steps.h"
#include "job/runner/source_line_table.h"

namespace {

constexpr int32_t kStatusTexts = 6;
constexpr int32_t kButtonTexts = 3;
// Values of gJobResumeChoice. HandleJobKeys writes the same 2 and 3 as plain numbers, so both
// places must change together.
constexpr int32_t kRestart = 3;
constexpr int32_t kResume = 2;

// Called by a fresh start and a restart. Resume keeps the offsets, because its approach adds
// gMacroOffset[2] to the Z it goes to.
void ClearMacroOffsets() {
  for (int32_t& offset : gMacroOffset) offset = 0;
}

// A fresh start and a restart go on with the tool in the spindle: the stream
// starts its spindle unless a change comes first, and the job's first tool
// may be the one already in.
void FreshStart() {
  gRunner.resumeTool = gDisplayedTool;
  RewindJob();
  gCopyIndexX = gCopyIndexY = 0;
  JobNote("Start job");
  Stopwatch(3);
  gJobResumeChoice = 0;
  gJobState = jsToolMacro;
  RunMacroIfDefined(kJobStartMacro);
  JobWindows().SetJobDialogDefault("StopBtn");
  ClearMacroOffsets();
}

// The redraw is asked for only at large-file level 0.
void MarkForRefit() {
  if (gLargeFileLevel == 0) gRedrawPreview = 1;
}

void Restart() {
  MarkForRefit();
  RewindJob();
  JobNote("Restart job");
  Stopwatch(3);
  gCopyIndexX = gCopyIndexY = 0;
  gJobResumeChoice = 0;
  // With the element at 0, StartStream treats the job as a new one and goes to the safe height
  // itself.
  gJobResumeElement = 0;
  gJobState = jsToolMacro;
  RunMacroIfDefined(kJobStartMacro);
  JobWindows().SetJobDialogDefault("StopBtn");
  ClearMacroOffsets();
  // The tool saved at the stop becomes the tool shown before it is copied to resumeTool. In the
  // other order the two could differ, and StartStream would expect a tool change first.
  if (ToolChangeMode()) gDisplayedTool = gRunner.resumeRecord.tool;
  gRunner.resumeTool = gDisplayedTool;
}

void Resume() {
  TJobRunner& r = gRunner;
  // Without the size of one copy (the file was not read to its end) the
  // resume point cannot be found in the stream: the job starts again.
  if (r.copyElements < 1) {
    // copyElements is also the divisor of the remainder below, so 0 must not get past this point.
    Restart();
    return;
  }
  JobNote("Resume job");
  Stopwatch(1);
  MarkForRefit();
  if (ToolChangeMode()) gDisplayedTool = r.resumeRecord.tool;
  const int32_t kind = DinStream() ? kWalkDin : kWalk2D;
  // The element number runs on across the copies, the index only within one. With 100 elements per
  // copy, element 250 gives 250 % 100 - 1 = 49.
  const int32_t n = gJobResumeElement % r.copyElements - 1;
  // This first search only serves to read the element at the resume point, whose type, pen state
  // and tool are needed below. Reading it moves the walk on, so the search is repeated with the
  // same n further down.
  FindStartElement(n, kind, false);
  TStreamElement e{};
  if (!NextWalkElement(kind, e)) e = TStreamElement{};
  r.current.e = e;
  r.current.penUp = e.penUp != 0;
  r.resumeTool = ReduceTool(e.tool);
  gActiveTool = r.resumeTool;
  int32_t walkEnd[4];
  // For these cases the saved position is replaced by the one the walk arrives at. If the walk has
  // no end position, the saved one stays.
  if ((e.type == etArcBegin || r.startFromInEffect || r.resumeRecord.fromWalk) && WalkEndPosition(walkEnd)) {
    r.resumeRecord.x = walkEnd[0];
    r.resumeRecord.y = walkEnd[1];
    if (kind == kWalkDin) {
      r.resumeRecord.z = walkEnd[2];
      r.resumeRecord.u = walkEnd[3];
    } else if (walkEnd[2] != 0) {
      // In a 2D job a walk Z of 0 does not replace the saved Z.
      r.resumeRecord.z = walkEnd[2];
    }
  }
  // In ApproachResumePoint a spindle value of 0 means that the tool's own value is taken, and a
  // feed of 0 that no feed is sent.
  if (kind == kWalkDin) r.spindleValue = r.feedSent = 0;
  FindStartElement(n, kind, true);
  if (ToolChangeMode() && r.resumeTool != gDisplayedTool) {
    gJobState = jsResumeToolChange;
    RunMacroIfDefined(kBeforeToolChangeMacro);
  } else {
    gJobState = jsResumeMacro;
  }
  // Resuming at element 250 sets the controller's counter to 249, a start from a chosen element to
  // 250. NoteElementCounterSet must get the same number, so that runner and controller count
  // alike.
  const int32_t counter = r.startFromInEffect ? gJobResumeElement : gJobResumeElement - 1;
  SendLine("@N%d\r", counter);
  NoteElementCounterSet(counter);
  gJobResumeChoice = 0;
  r.resumePending = true;
  JobWindows().SetJobDialogDefault("StopBtn");
}

// A fresh start is taken when there is no resume point, or when RESUME is 0 and no start mode is
// set. Otherwise gJobResumeChoice decides, and the state stays as it is until a choice is there.
void ChooseStart() {
  const bool startFrom = gJobStartMode != 0;
  if (gJobResumeElement != 0 && (Param(param::RESUME) != 0 || startFrom)) {
    gRunner.startFromInEffect = startFrom;
    if (gJobResumeChoice == kRestart) {
      Restart();
    } else if (gJobResumeChoice == kResume) {
      Resume();
    } else {
      // Selector 3 stands for jsStartChoice in OverrideReturnState, so an override request made
      // during the question comes back to it.
      OverrideCheck(3);  // the operator has not chosen yet
    }
  } else {
    gRunner.startFromInEffect = false;
    FreshStart();
  }
  gJobStartMode = gJobStartValue = 0;
}

// A tool number outside the table, such as 0 for an empty spindle, runs no macro.
void RunToolMacro(int32_t tool) {
  if (tool >= 1 && tool <= kToolCount) RunMacroIfDefined(ToolMacro(tool));
}

int32_t MachineZ() { return gMachinePos[2]; }

// LVZ keeps Z where a stop on the machine saved it. A job the lost link
// stopped saved the stream's Z, not where the machine stopped: its resume
// always lifts before it moves.
bool KeepsZ() {
  const TJobResumeRecord& saved = gRunner.resumeRecord;
  // The match must be exact: once Z has moved since the stop, the resume lifts and plunges again.
  return Param(param::LVZ) != 0 && !saved.fromWalk && saved.z == MachineZ();
}

// The knife back into the cut at the resume point, turned the short way.
void ApproachWithKnife(int32_t tool) {
  TJobRunner& r = gRunner;
  const int32_t t = tool >= 1 && tool <= kToolCount ? tool : 1;
  r.knifeLifted = true;
  // The knife stops SCHNH above the depth of the current pass. UZ 10000, WT1 2000, SCHNH 1500,
  // WZK1 500 and passIndex 2 with no offset give 11500. The sum is made in 64 bits and clamped
  // before it is narrowed.
  const int64_t depth = int64_t{Param(param::UZ)} + gMacroOffset[2] + Param(param::WT1 + t - 1) -
                        Param(param::SCHNH) + int64_t{Param(param::WZK1 + t - 1)} * r.passIndex;
  SendLine("V3,Z%d\r", CorrectZForJobTool(static_cast<int32_t>(std::clamp<int64_t>(depth, INT32_MIN, INT32_MAX))));
  SendLine("W50\r");
  // X4AN is the number of steps in one full turn. With 3600, a knife at 3500 and a saved U of 100,
  // the distance is 3400, more than half a turn, so U becomes 3700 and the knife turns by 200
  // only. At 0 or below, U is left as saved.
  const int32_t turn = Param(param::X4AN);
  int32_t u = r.resumeRecord.u;
  if (turn > 0) {
    while (int64_t{u} - r.knifePosition > turn / 2) u -= turn;
    while (int64_t{r.knifePosition} - u > turn / 2) u += turn;
  }
  SendLine("V7,U%d\r", u);
  r.knifePosition = u;
  r.knifeAngle = turn != 0 ? u * 2.0 * std::numbers::pi / turn : 0.0;
}

// The order matters: Z is lifted and the spindle started before the rapid move in X and Y, and the
// tool goes back into the material last.
void ApproachResumePoint() {
  TJobRunner& r = gRunner;
  const TJobResumeRecord& saved = r.resumeRecord;
  const int32_t safe = SafeHeight();
  // Z grows downwards, so this is true when the machine stands below the safe height. If it is
  // already at or above it, its own Z is sent, so that it does not come down.
  if (safe < MachineZ()) {
    if (!KeepsZ()) SendLine("V3,Z%d\r", safe);
  } else {
    SendLine("V3,Z%d\r", MachineZ());
  }
  if (DinStream()) {
    SetOutputBits(kSpindle, 0, false);
    SetOutputBits(kJobRunning, 0, true);
  } else {
    SetOutputBits(kJobRunning, 0, false);
    SetOutputBits(kSpindle, 0, true);
  }
  if (r.spindleValue == 0) r.spindleValue = ToolSpindleValue(r.resumeTool);
  SendSpindleStart(r.spindleValue);
  // Only this tool's row is known to hold it now.
  if (r.feedSent != 0) SendWorkingFeed(gActiveTool, r.feedSent);
  SendRapidXY(gMachinePos[0], gMachinePos[1], saved.x, saved.y);
  const bool fourthAxis = DinStream() || (gRotaryEngraving && Param(param::RAENA) != 0);
  if (fourthAxis && gHas4thAxis) {
    SendLine("W50\r");
    SendLine("V7,U%d\r", saved.u);
  }
  // With the pen up at the resume point, the tool stays lifted and the coolant is not switched on
  // here.
  if (!r.current.penUp) {
    SetOutputBits(kCoolant, 0, true);
    if (IsKnifeTool(saved.tool)) {
      ApproachWithKnife(saved.tool);
    } else if (!KeepsZ()) {
      // If the machine's Z lies deeper than the top of the material, V3 goes as far as the top.
      // The rest, down to the saved Z, uses the tool's own V number.
      const int32_t top = LimitZ(CorrectZForJobTool(Param(param::UZ) + gMacroOffset[2]));
      if (top < MachineZ()) SendLine("V3,Z%d\r", top);
      const bool lowerRow = Param(param::GI) == 1 || Param(param::SP) < dfDinIso;
      // Tool 3 uses V13 when GI is 1 or the job is not DIN/ISO, otherwise V23.
      SendLine("V%d,Z%d\r", gActiveTool + (lowerRow ? 10 : 20), saved.z);
    }
    if (gJobFeaturesEnabled) {
      SetOutputBits(kDosing, 0, true);
      if (Param(param::DSEIN) != 0) SendLine("W%d\r", Param(param::DSEIN));
    }
  }
  // The stream goes on from the resume point it commanded, not from the last reported position,
  // since the controller need not have run these lines yet.
  r.lastPos[0] = saved.x;
  r.lastPos[1] = saved.y;
  r.lastPos[2] = saved.z;
  r.lastPos[3] = saved.u;
  r.awayFromPath = false;  // the resume goes on from here
}

void StartStream() {
  TJobRunner& r = gRunner;
  TJobWindows& windows = JobWindows();
  windows.SetJobDialogText("Label7", UiText(kStatusTexts, 63));
  windows.SetJobDialogText("StopBtn", UiText(kButtonTexts, 1));
  windows.SetJobDialogEnabled("WeiterBtn", false);
  windows.SetJobDialogEnabled("ResetBtn", false);
  ShowMotionStatus(1);
  // PaceStream asks for progress once the count exceeds MBS. Starting at MBS makes the next
  // counted command trigger the first query.
  r.commandsSincePoll = Param(param::MBS);
  r.lastPollTime_ms = gMsClock;
  gJobState = StreamState();
  // A buffer-full signal left from before would send the new stream straight into its pause.
  gEvJobSignal3 = gEvJobSignal2 = 0;
  if (Param(param::SP) < dfDinIso && gJobResumeElement == 0) {
    const int32_t safe = SafeHeight();
    // With NOZD set, the line goes out only if it lifts the tool, never to lower it.
    if (Param(param::NOZD) == 0 || safe < MachineZ()) SendLine("V3,Z%d\r", safe);
  }
  // IdleReply makes the same test and then accepts the end of the job even if no element was
  // reported.
  r.startTextShown = Param(param::WST) != 0 && DialogBoxEnabled("wartenaufstart");
  if (r.startTextShown) {
    windows.SetJobDialogText("Label1", UiText(kStatusTexts, 26));
    SendLine("I-255\r");
    SendLine("I255\r");
  }
  if (Param(param::WAS) != 0 && DialogBoxEnabled("wartenaufspannung")) SendLine("I227\r");
  if (r.spindleValue == 0) {
    // A resume arrives here with its spindle value already set by ApproachResumePoint, unless that
    // value is 0. Without tool changes and with no tool shown, tool 1 supplies it.
    int32_t tool = Param(param::WW) != 0 ? r.resumeTool : gDisplayedTool;
    if (Param(param::WW) == 0 && tool == 0) tool = 1;
    r.spindleValue = ToolSpindleValue(tool);
    SendLine("D%d\r", r.spindleValue);
  }
  SetOutputBits(-kJobEnd, 0, false);
  SetOutputBits(kJobRunning, 0, true);
  // When a tool change comes first, the spindle must not be started for the old tool.
  const bool changeFirst = (Param(param::WW) == 1 || Param(param::WW) == 2 || Param(param::WW) == 4) &&
                           r.resumeTool != gDisplayedTool;
  if (!NoAutoOutputs() && !changeFirst && (r.outputByte & 0x01) == 0) {
    SetOutputBits(kCollet, 0, false);
    SetOutputBits(kSpindle, 0, true);
    if (r.spindleValue != 0) SendLine("D%d\r", r.spindleValue);
    if (Param(param::SZEIT) != 0) SendLine("W%d\r", Param(param::SZEIT));
    if (Param(param::WSP) != 0 && DialogBoxEnabled("wartenaufspindel")) SendLine("I228\r");
  }
  // Cleared last, because the Z move above reads it to tell a resume from a new start.
  gJobResumeElement = 0;
}

}  // namespace

// Handles one state per call and returns false for states that are not its own. A fresh start or
// restart goes from jsToolMacro to jsStreamStart. A resume goes through jsResumeMacro, 83 and 84
// to jsStreamStart, with jsResumeToolChange in front when the spindle holds another tool.
bool RunResumeState(int32_t state) {
  TJobRunner& r = gRunner;
  switch (state) {
    case jsStartChoice:
      ChooseStart();
      return true;
    case jsResumeToolChange:
      if (r.resumeTool == gDisplayedTool) {
        gJobState = jsResumeMacro;
      } else if (ChangerWorks()) {
        gJobState = jsChanger;
      } else if (Param(param::WW) == 1 || Param(param::WW) == 2) {
        gJobState = jsManualChange;
      } else {
        gJobState = jsResumeMacro;
      }
      return true;
    case jsResumeMacro:
      gJobState = 83;
      RunMacroIfDefined(kJobStartMacro);
      return true;
    case 83:
      gJobState = 84;
      if (gDoubleHead) RunToolMacro(r.resumeRecord.tool);
      // Done before state 84, where ApproachWithKnife works out the short way round from
      // knifePosition.
      TakeKnifeFromMachine(r.resumeRecord.tool);
      return true;
    case 84:
      ApproachResumePoint();
      gJobState = jsStreamStart;
      return true;
    case jsToolMacro:
      gJobState = jsStreamStart;
      if (Param(param::WW) != 0 && r.resumeTool == gDisplayedTool) RunToolMacro(r.resumeTool);
      TakeKnifeFromMachine(gDisplayedTool);
      return true;
    case jsStreamStart:
      StartStream();
      return true;
    default:
      return false;
  }
}

int32_t GetJobResumePoint() { return gJobResumeElement; }

void ClearJobResumePoint() {
  gJobResumeElement = 0;
  gJobResumeChoice = 0;
  gRunner.resumeOutlivesLink = false;
}

// The point survives a change of the link only if it was marked to do so.
void ClearResumePointOnLinkChange() {
  if (!gRunner.resumeOutlivesLink || gJobResumeElement == 0) ClearJobResumePoint();
}

// At element 1 nothing lies before the resume point, so the job restarts from the beginning.
void RequestJobResume() { gJobResumeChoice = gJobResumeElement == 1 ? kRestart : kResume; }
void RequestJobRestart() { gJobResumeChoice = kRestart; }
void MarkNewJobLoaded() { gRunner.newJobLoaded = true; }
