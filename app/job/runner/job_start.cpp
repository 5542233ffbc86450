// The start of a job, states 0 to 5: the tool-length question, homing before
// the job, the progress dialog, the set-up lines sent one per reply, and the
// count of the job's elements with the start-from choices.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "core/base/controller_status.h"
#include "core/base/error_messages.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/link/key_queue.h"
#include "core/link/reply_parser.h"
#include "core/params/units.h"
#include "core/seams/main_view.h"
#include "core/seams/ui_texts.h"
#include "core/seams/windows.h"
#include "job/model/conversion_state.h"
#include "job/model/data_format.h"
#include "job/model/element_builder.h"
#include "job/model/packed_arcs.h"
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

// Takes a job from its first tick to the choice of where it starts, with gJobState naming the step
// the next tick runs. State 0 prepares the data and saves the zero points, state 1 may put homing
// on top of the job, and state 2 resets the runner and builds the set-up lines. States 3 and 4
// then alternate, one sending a line and the other waiting for its reply, until the list ends.
// State 5 counts the elements, settles the resume point and hands over to state 80. An offline job
// leaves this path in state 2 for the offline states.
constexpr int32_t kQuestionOk = 1;
constexpr int32_t kQuestionCancel = 2;
constexpr int32_t kStatusTexts = 6;
constexpr int32_t kButtonTexts = 3;
constexpr int32_t kCheckingPanel = 6;
constexpr int32_t kVersionWithMarkers = 15000;
constexpr int32_t kMaxShownPercent = 99;
// Keypad codes that answer the resume question before it is shown.
constexpr int32_t kResumeKeys[] = {554, 810};
constexpr int32_t kRestartKeys[] = {552, 808};

void AddLine(const std::string& line) { gRunner.lines.push_back(line); }

// The tool-length question: only OK and "Abbruch" end it.
void AskForTool() {
  // psQuestion lies above psJob while the question is open. It is popped before the answer is
  // used, so that the pop after a cancel takes psJob itself.
  StateStackOp(soPush, psQuestion);
  const int32_t answer = JobWindows().AskToolQuestion(UiText(kStatusTexts, 108), UiText(kStatusTexts, 109));
  StateStackOp(soPop);
  // WLENR becomes 1 here, so state 0 of the next start does not ask again while it stays set. An
  // answer that is neither OK nor cancel leaves the job in state 0, and the next tick asks once
  // more.
  if (answer == kQuestionOk) {
    gDisplayedTool = 1;
    gParamTable[param::WLENR].value = 1;
    SetToolLengthBase();
    gJobState = 1;
  } else if (answer == kQuestionCancel) {
    gJobState = 0;
    StateStackOp(soPop);
  }
}

void StartState0() {
  // The run reads the chords of packed arcs as elements: without the memory
  // for them it does not start.
  if (!UnpackAllArcs()) {
    ShowError(kOutOfMemoryError, 0, nullptr);
    gJobState = 0;
    StateStackOp(soPop);
    return;
  }
  // A zero point left over from an earlier job would otherwise be taken over by this job's first
  // move.
  gZeroZBeforeProbe = 0;
  // Saved before homing, macros or moves of this job can change them; LeaveJob writes these values
  // back. The failure above returns before this, so it has nothing to restore.
  SaveZeroPoints(false);
  if (gToolSensorAvailable && Param(param::WLENA) != 0 && Param(param::WLENR) == 0) {
    AskForTool();
  } else {
    gJobState = 1;
  }
}

void StartState1() {
  // The next state is set before homing is pushed: homing runs on top of the job, and the job goes
  // on in state 2 once it is popped.
  gJobState = 2;
  // A job with a resume point, or one started from a chosen element, is not homed first. The
  // resume point counts only while RESUME is on.
  const bool resumePending = gJobResumeElement != 0 && Param(param::RESUME) != 0;
  if (Param(param::REFJOB) != 0 && !gOffline && !resumePending && gJobStartMode == 0 && gHasReferenceSwitches) {
    StateStackOp(soPush, psHoming);
  }
}

// Brings an angle into the range above -pi up to and including pi, one turn at a time: 3/2 pi
// becomes -1/2 pi, and -pi becomes pi.
double WrapAngle(double angle) {
  while (angle > std::numbers::pi) angle -= 2 * std::numbers::pi;
  while (angle <= -std::numbers::pi) angle += 2 * std::numbers::pi;
  return angle;
}

void SetUpKnife() {
  TJobRunner& r = gRunner;
  constexpr double kRadPerDegree = std::numbers::pi / 180.0;
  r.knifeThreshold[0] = Param(param::SCHNW1) * kRadPerDegree;
  r.knifeThreshold[1] = Param(param::SCHNW2) * kRadPerDegree;
  r.knifePosition = gMachinePos[3];
  // An X4AN of 0 would divide by zero below, so it counts as 1.
  const double unitsPerTurn = Param(param::X4AN) != 0 ? Param(param::X4AN) : 1.0;
  r.knifeAngle = WrapAngle(r.knifePosition * 2.0 * std::numbers::pi / unitsPerTurn);
  if (Param(param::DREH360) != 0) {
    // The limits span exactly one turn that begins at minus X4OFF. With X4AN 3600 and X4OFF 900
    // they are -1/2 pi and 3/2 pi.
    r.knifeLimit[0] = -Param(param::X4OFF) * 2.0 * std::numbers::pi / unitsPerTurn;
    r.knifeLimit[1] = r.knifeLimit[0] + 2.0 * std::numbers::pi;
  }
}

// A tool value limited by the machine's maximum speeds.
int32_t LimitedToolSpeed(int32_t value) {
  if (value > Param(param::GMX)) return Param(param::GMX);
  if (value > Param(param::GMY)) return Param(param::GMY);
  return value;
}

// Tool 1, and with WW 0 the displayed tool, are wanted whether or not their values changed.
// Another tool must be used by the job, have a nonzero WA value and differ from what was sent.
bool ToolWanted(int32_t tool, bool changed) {
  return (IsToolUsed(tool) && Param(param::WA1 + tool - 1) != 0 && changed) ||
         (Param(param::WW) == 0 && tool == gDisplayedTool) || tool == 1;
}

// The four tool-speed groups: WE, WV with WBD, WAU, and the axis and Z speeds.
enum TSpeedGroup : int32_t { sgToolSpeed = 0, sgToolRapid = 1, sgToolLift = 2, sgAxisSpeeds = 3 };

// Each group goes out only when its resend flag is set, and the row is the tool number plus 10, 20
// or 30: tool 3 uses rows 13, 23 and 33. sentValue keeps the limited number, so a value above the
// limit counts as changed the next time its group is flagged.
void AddToolSpeedLines() {
  for (int32_t tool = 1; tool <= kToolCount; ++tool) {
    TParamEntry& speed = gParamTable[param::WE1 + tool - 1];
    if (gResendToolSpeeds[sgToolSpeed] && ToolWanted(tool, speed.value != speed.sentValue)) {
      speed.sentValue = LimitedToolSpeed(speed.value);
      AddLine(Format("#G%d,%d\r", 10 + tool, speed.sentValue));
    }
    TParamEntry& rapid = gParamTable[param::WV1 + tool - 1];
    TParamEntry& ramp = gParamTable[param::WBD1 + tool - 1];
    if (gResendToolSpeeds[sgToolRapid] &&
        ToolWanted(tool, rapid.value != rapid.sentValue || ramp.value != ramp.sentValue)) {
      rapid.sentValue = LimitedToolSpeed(rapid.value);
      ramp.sentValue = ramp.value;
      AddLine(Format("#E%d,%d,%d\r", 20 + tool, rapid.sentValue, ramp.sentValue));
    }
    TParamEntry& lift = gParamTable[param::WAU1 + tool - 1];
    if (gResendToolSpeeds[sgToolLift] && ToolWanted(tool, lift.value != lift.sentValue)) {
      lift.sentValue = LimitedToolSpeed(lift.value);
      AddLine(Format("#G%d,%d\r", 30 + tool, lift.sentValue));
    }
  }
  // Cleared only after the loop, because each flag covers all tools.
  gResendToolSpeeds[sgToolSpeed] = gResendToolSpeeds[sgToolRapid] = gResendToolSpeeds[sgToolLift] = 0;
}

// "#G<speedRow>" with the rapid speed limited by the maximum, "#G<startRow>" a fifth of it.
int32_t AddAxisSpeed(int32_t rapidParam, int32_t maxParam, int32_t speedRow, int32_t startRow) {
  TParamEntry& rapid = gParamTable[rapidParam];
  const int32_t v = std::min(rapid.value, Param(maxParam));
  // The start speed never falls below 10: a rapid speed of 5000 gives 1000, one of 30 gives 10
  // instead of 6.
  const int32_t start = std::max(v / 5, 10);
  if (rapid.value != rapid.sentValue) {
    AddLine(Format("#G%d,%d\r", speedRow, v));
    AddLine(Format("#G%d,%d\r", startRow, start));
    rapid.sentValue = v;
  }
  // Returned even when no line was added, because the caller keeps the fourth axis's value in
  // rotaryFeedMark.
  return start;
}

void AddAxisSpeedLines() {
  if (!gResendToolSpeeds[sgAxisSpeeds]) return;
  AddAxisSpeed(param::GEX, param::GMX, 1, 4);
  AddAxisSpeed(param::GEY, param::GMY, 2, 5);
  AddAxisSpeed(param::GEZ, param::GMZ, 3, 6);
  if (gHas4thAxis) gRunner.rotaryFeedMark = AddAxisSpeed(param::X4GE, param::X4GM, 7, 8);
  // These two speeds go out as they are, without a limit, and only when they differ from the value
  // sent last.
  for (auto [speedParam, row] : {std::pair{param::GM1Z, 82}, std::pair{param::GM2Z, 86}}) {
    TParamEntry& speed = gParamTable[speedParam];
    if (speed.value == speed.sentValue) continue;
    AddLine(Format("#G%d,%d\r", row, speed.value));
    speed.sentValue = speed.value;
  }
  gResendToolSpeeds[sgAxisSpeeds] = 0;
}

// Chooses the "#C14" mode from the data format, DM2, the controller version and the path factor.
// The "#C20" to "#C28" lines follow only when the path factor is in use.
void AddPathModeLines() {
  const int32_t format = Param(param::SP);
  const bool pathFactor = gPathFactorAvailable && Param(param::BAHNFAKTOR) != 0;
  const bool dinOr3D = format == dfDinIso || format == dfMultiCam3D || format == dfIselNcp;
  if (dinOr3D && Param(param::DM2) != 0 && gControllerVersion >= kVersionWithMarkers) {
    AddLine(pathFactor ? "#C14,19\r" : "#C14,17\r");
  } else {
    AddLine(pathFactor ? "#C14,3\r" : "#C14,1\r");
  }
  if (!pathFactor) return;
  // BAHNFAKTOR counts in tenths and scales the mean of the X and Y values. With 5, GMX 8000 and
  // GMY 6000 the "#C21" line carries 7000 * 0.5 = 3500.
  const double factor = Param(param::BAHNFAKTOR) * 0.1;
  AddLine(Format("#C21,%d\r", static_cast<int32_t>((Param(param::GMX) + Param(param::GMY)) * 0.5 * factor)));
  AddLine(Format("#C20,%d\r", std::max(static_cast<int32_t>((Param(param::GSX) + Param(param::GSY)) * 0.5 * factor), 10)));
  for (const char* line : {"#C24,30\r", "#C25,50\r", "#C26,5\r", "#C27,5\r", "#C28,1\r"}) AddLine(line);
}

// Only collects the lines; states 3 and 4 send them one per reply, in this order. The progress
// dialog must exist already, since an override reset writes into it, so state 2 makes the dialog
// first.
void BuildSetupLines() {
  TJobRunner& r = gRunner;
  r.lines.clear();
  const int32_t reset = Param(param::OVRRESET);
  // With 3 the overrides are reset at every start, with 2 only at the first start after a job file
  // was loaded. The flag is cleared here so that a repeat of the same job keeps the operator's
  // overrides.
  if (reset == 3 || (reset == 2 && r.newJobLoaded)) {
    r.newJobLoaded = false;
    AddLine("@O0\r");
    AddLine("@C0\r");
    gFeedOverride = gSpindleOverride = 100;
    JobWindows().SetJobDialogText("Label4", "100%");
    JobWindows().SetJobDialogText("Label6", "100%");
  }
  AddLine("@M0\r");
  AddToolSpeedLines();
  AddLine("#E41,10000,30\r");
  r.rapidSpeed[0] = Param(param::GEX);
  r.rapidSpeed[1] = Param(param::GEY);
  r.rapidSpeed[2] = Param(param::GEZ);
  r.programSpeeds = false;
  r.feedSent = 0;
  ForgetFeedRows();
  AddAxisSpeedLines();
  // A mark of 0 means no fourth-axis speed has been noted. A mark other than a fifth of X4GE has
  // row 8 set again, even when AddAxisSpeedLines had nothing to do.
  if (r.rotaryFeedMark != 0 && Param(param::X4GE) / 5 != r.rotaryFeedMark) {
    r.rotaryFeedMark = Param(param::X4GE) / 5;
    AddLine(Format("#G8,%d\r", r.rotaryFeedMark));
  }
  const int32_t format = Param(param::SP);
  if (format == dfDinIso || format == dfIselNcp) {
    AddLine(gHas4thAxis ? "#C2,9\r" : "#C2,1\r");
  } else {
    AddLine(format == dfMultiCam3D ? "#C2,1\r" : "#C2,4\r");
  }
  AddPathModeLines();
  // NoteProgressReply relies on this flag: without markers it does not take a reported count as
  // proof that an output line has run.
  r.elementMarkers = gControllerVersion >= kVersionWithMarkers;
  if (r.elementMarkers) AddLine("#C43,1\r");
  if (gRotaryEngraving && Param(param::RAENA) != 0) AddLine(Format("#NU,%d\r", gRotaryFactor));
  AddLine("@N0\r");
  // Zeroed before NoteElementCounterSet, which subtracts it: in the other order the last job's
  // count would leave a negative base.
  gSentElementCount = 0;
  NoteElementCounterSet(0);
  // What the machine's outputs are is not known from the last job's byte: a
  // controller error's switch-off, the manual panel or a lost link switched
  // them since. Every output this job's bytes set counts as switched on.
  r.outputsSent = 0;
  // State 4 looks for the two "@I" lines by their text and reads the input from their replies. The
  // empty string is the end mark and is not sent.
  for (const char* line : {"@I176\r", "@I175\r", "@M2\r", "@X\r", ""}) AddLine(line);
  r.lineIndex = 0;
}

// Resets what the last run left in the runner before anything is sent. The stop flag must go as
// well, or the end states would treat the new job as stopped.
void StartState2() {
  TJobRunner& r = gRunner;
  gJobStopFlag = false;
  if (gRotaryEngraving && Param(param::RAENA) != 0) SpindleSurfaceSpeed();
  if (gTangentialKnife && Param(param::SCHNENA) != 0) SetUpKnife();
  r.offlineCounter = 0;
  CheckJobStateTimeout(0);
  r.fullMove = true;
  r.moved = false;
  r.resumePending = false;
  r.awayFromPath = false;
  r.resumeTool = 0;  // only a resume (state 80) takes the tool of the resume point
  r.passTool = 0;
  r.spindleValue = 0;
  r.knifeState = 0;
  gMacroNumber = 0;
  r.zDirection = 0;
  EnsureChangerMacros();
  MakeJobDialog();
  // The first element has no predecessor, so it is handled as if the pen had been up before it.
  r.current.previousPenUp = true;
  std::copy(gMachinePos, gMachinePos + 4, r.lastPos);
  // Offline there is no controller to answer, so no set-up lines are built and states 3 to 5 are
  // skipped.
  if (gOffline) {
    gJobState = jsOffline;
    return;
  }
  gReplyArrived = gEvJobSignal3 = gEvJobSignal2 = 0;
  BuildSetupLines();
  gJobState = jsSetupSend;
}

// Waits under the watchdog with TOP for the reply to the line state 3 sent. lineIndex still names
// that line, because it moves on only after the reply has been read.
void StartState4() {
  TJobRunner& r = gRunner;
  if (!gReplyArrived) {
    CheckJobStateTimeout(Param(param::TOP));
    return;
  }
  const std::string line = r.lineIndex < static_cast<int32_t>(r.lines.size()) ? r.lines[r.lineIndex] : "";
  const char* reply = LastReply();
  // The length is tested first, so a short reply counts as input off.
  const bool inputOn = std::strlen(reply) > 6 && reply[6] == '1';
  // An input already on at the start begins a Z correction, which StepZCorrection carries on. If
  // both are on, "@I175" wins because its line comes later in the list.
  if (line.find("@I176") != std::string::npos && inputOn) r.zDirection = 1;
  if (line.find("@I175") != std::string::npos && inputOn) r.zDirection = -1;
  MarkJobElement(0);
  r.passIndex = 0;
  ++r.lineIndex;
  // Looks ahead so that the closing empty line leads to the count instead of being sent.
  const bool more = r.lineIndex < static_cast<int32_t>(r.lines.size()) && !r.lines[r.lineIndex].empty();
  gJobState = more ? jsSetupSend : jsCount;
}

// A count of 0 or less means a single copy.
int32_t CopiesOf(int32_t param) { return Param(param) > 1 ? Param(param) : 1; }

int32_t StartFromElement(int32_t mode, int32_t value) {
  // The base is one copy's elements times the copies in X and Y. With 200 elements and 2 by 2
  // copies it is 800: mode 1 with 25 gives element 200, and from resume point 500 mode 3 with 10
  // gives 420 and mode 4 with 30 gives 470.
  const int64_t base = int64_t{gRunner.copyElements} * CopiesOf(param::NUANZX) * CopiesOf(param::NUANZY);
  int64_t element = gJobResumeElement;
  switch (mode) {
    case 1:
      element = base * value / 100;
      break;
    case 2:
      // A line beyond the table finds nothing: the job starts from its beginning.
      element = FindElementAfterLine(value, DinStream());
      break;
    case 3:
      element = std::max<int64_t>(element - base * value / 100, 0);
      break;
    case 4:
      element = std::max<int64_t>(element - value, 0);
      break;
    default:
      break;
  }
  return static_cast<int32_t>(std::clamp<int64_t>(element, 0, INT32_MAX));
}

void CountElements() {
  TJobRunner& r = gRunner;
  MainView().SetStatusPanelText(kCheckingPanel, UiText(kStatusTexts, 65));
  if (DinStream()) {
    r.jobTotal = FindStartElement(-1, 3, false);
    ComputeStartPosition();
  } else {
    r.jobTotal = FindStartElement(-1, 1, false);
  }
  MainView().SetStatusPanelText(kCheckingPanel, "");
  // Without a start-from choice the resume point of a stopped job stays as it is, and state 5 may
  // offer it.
  if (gJobStartMode == 0) return;
  int32_t value = gJobStartValue;
  if (gJobStartMode == 2 && DinStream()) {
    // A line that carries no element starts at the next one that does.
    while (value < r.copyElements && FindElementAfterLine(value, true) == 0) ++value;
  }
  gJobResumeElement = StartFromElement(gJobStartMode, value);
  char note[64];
  std::snprintf(note, sizeof note, "Start from... (%d) : %d", gJobStartMode, gJobStartValue);
  JobNote(note);
  // The operator has chosen already, so the resume is answered in advance.
  gJobResumeChoice = 2;
}

void OfferResume() {
  TJobRunner& r = gRunner;
  TJobWindows& windows = JobWindows();
  // The product is taken in 64 bits, since an element number above about 21 million times 100
  // exceeds 32. Element 250 of 1000 shows 25%; an unknown total shows 1%.
  int64_t percent = r.jobTotal > 0 ? int64_t{gJobResumeElement} * 100 / r.jobTotal : 1;
  percent = std::clamp<int64_t>(percent, 0, kMaxShownPercent);
  char text[16];
  std::snprintf(text, sizeof text, "%d%%", static_cast<int32_t>(percent));
  windows.SetJobDialogText("Label2", text);
  Windows().HighlightFileListLine(gJobResumeElement);
  windows.SetJobDialogText("Label7", UiText(kStatusTexts, 64));
  windows.SetJobDialogText("StopBtn", UiText(kButtonTexts, 3));
  windows.SetJobDialogEnabled("WeiterBtn", true);
  windows.SetJobDialogEnabled("ResetBtn", true);
}

// The copy in which the resume element lies.
void CopyCountersFromResumePoint() {
  const int32_t copy = gRunner.copyElements;
  const int32_t copiesX = CopiesOf(param::NUANZX);
  // A copy without elements would make the divisions below divide by zero.
  if (copy >= 1 && (Param(param::NUANZX) > 1 || Param(param::NUANZY) > 1)) {
    const int64_t perRow = int64_t{copy} * copiesX;
    // Copies are counted along X first, then row by row. With 100 elements, 3 copies in X and
    // resume element 450, a row has 300 elements, so the Y index is 1 and the X index is 150 / 100
    // = 1.
    gCopyIndexY = static_cast<int32_t>(gJobResumeElement / perRow);
    gCopyIndexX = static_cast<int32_t>((gJobResumeElement - gCopyIndexY * perRow) / copy);
  } else {
    gCopyIndexX = gCopyIndexY = 0;
  }
}

void StartState5() {
  TJobRunner& r = gRunner;
  SendLine("C10\r");
  if (gRotaryEngraving && Param(param::RAENA) != 0) SendLine("V2,Y%d\r", Param(param::UY));
  // Set to waiting before the count, because CountElements may replace it with 2.
  gJobResumeChoice = 1;
  if (gReaderAtEnd) {
    CountElements();
  } else {
    r.jobTotal = GetElementCount();
  }
  gJobState = jsStartChoice;
  // A key pressed before the question counts as its answer, and these two tests also override a
  // choice that CountElements made.
  if (std::ranges::find(kResumeKeys, gLastKey) != std::end(kResumeKeys)) gJobResumeChoice = 2;
  if (std::ranges::find(kRestartKeys, gLastKey) != std::end(kRestartKeys)) gJobResumeChoice = 3;
  if (gJobResumeElement == 0) return;
  // A start-from choice needs no question, but the copy counters below must still match the
  // element where the job begins.
  if (Param(param::RESUME) != 0 && gJobStartMode == 0) OfferResume();
  CopyCountersFromResumePoint();
}

}  // namespace

// A false return makes the caller end the job, so a state added here must also lie in the range
// the runner lists for this group.
bool RunStartState(int32_t state) {
  switch (state) {
    case 0: StartState0(); return true;
    case 1: StartState1(); return true;
    case 2: StartState2(); return true;
    case 3:
      // Tested before the access, so an empty or used-up list goes straight to the count.
      if (gRunner.lineIndex >= static_cast<int32_t>(gRunner.lines.size())) {
        gJobState = jsCount;
        return true;
      }
      // SendAwaited clears the reply flag before sending, so state 4 does not take an earlier
      // reply for this line's.
      SendAwaited(gRunner.lines[gRunner.lineIndex].c_str());
      gJobState = 4;
      return true;
    case 4: StartState4(); return true;
    case 5: StartState5(); return true;
    default: return false;
  }
}
