// TeachInStep: the frame of psTeachIn: the window, the limit-switch check at
// the start, idle, the hand-overs to manual jogging, the end, and what a
// controller error does; the list and the window's buttons.
#include <cstring>

#include "core/base/controller_status.h"
#include "core/base/error_messages.h"
#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/link/key_queue.h"
#include "core/link/reply_parser.h"
#include "core/seams/ui_texts.h"
#include "modes/manual/manual.h"
#include "modes/manual/manual_state.h"
#include "modes/teach_in/teach_in.h"
#include "modes/teach_in/teach_in_state.h"
#include "modes/teach_in/teach_in_window.h"

// Runs teach-in as a sub-step machine: each TeachInStep call handles a pending controller error or
// else one sub-step. The path goes from creating the window through the limit-switch query to
// idle, where the buttons start a jog by setting sub-step 30 or 40. Manual jogging is pushed on
// the state stack, and the position is taken when teach-in resumes. The buttons also edit one
// shared list, whose selected line marks where new lines go in.
int32_t gTeachInSubStep = 0;

namespace {

constexpr int32_t kLimitSwitchError = 262;

TTeachInState gState;
TModeSteps gSteps(gTeachInSubStep, kTeachInIdle);

void GoTo(int32_t subStep) { gTeachInSubStep = subStep; }

void ShowList() { TeachInWindow().ShowLines(gState.lines, gState.selected); }

// Each line of a text of LF-separated lines.
void AddLines(const std::string& text) {
  std::size_t start = 0;
  // The test is "less or equal" so that the rest after a final LF is handled too: A LF B adds two
  // lines, A LF adds A and an empty line, and an empty text adds one empty line.
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    AddTeachInLine(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return;
    start = end + 1;
  }
}


// Whether the "@Y" reply shows both limit-switch states clear.
bool LimitSwitchesClear() {
  const char* reply = LastReply();
  // The length is tested first, because indexes 4 and 5 need at least six characters; a shorter
  // reply counts as not clear.
  return std::strlen(reply) > 5 && reply[4] == '0' && reply[5] == '0';
}

void CloseOrEnd() {
  if (gState.windowShown) {
    TeachInWindow().Close();
  } else {
    // The window was never shown, so no close will end teach-in.
    gState.windowRequested = false;
    GoTo(kTeachInEnd);
  }
}

void EndTeachInState() {
  gTeachInCaptionMode = 0;
  DiscardKeys();
  GoTo(0);
  gState.windowShown = false;
  StateStackOp(soPop);
}

void RunSubStep(int32_t subStep) {
  switch (subStep) {
    case 0:
      TeachInWindow().Create();
      gState.windowRequested = true;
      gState.windowShown = false;
      gTeachInCaptionMode = 0;
      GoTo(1);
      return;
    case 1:
      if (gState.windowRequested) return;
      if (gOffline) {
        GoTo(kTeachInIdle);
        return;
      }
      gSteps.ClearAndSend("@Y\r");
      GoTo(2);
      return;
    case 2:
      if (!gSteps.AwaitReply()) return;
      if (LimitSwitchesClear()) {
        GoTo(kTeachInIdle);
        return;
      }
      ShowError(kLimitSwitchError, 0, nullptr);
      // Idle is set before CloseOrEnd, since that call may already set the end sub-step, which a
      // later GoTo would overwrite.
      GoTo(kTeachInIdle);
      CloseOrEnd();
      return;
    case kTeachInIdle:
      gState.last = MachineAxes();
      gTeachInCaptionMode = 0;
      TeachInKeys();
      return;
    case kTeachInEnd: EndTeachInState(); return;
    case 30: JogFor(1, 31); return;
    case 31:
      gState.zero = MachineAxes();
      DiscardKeys();
      GoTo(kTeachInIdle);
      return;
    // From arcState 0, 1 and 2 this gives caption mode 2 for a line, 3 for an arc's via point and
    // 4 for its end point.
    case 40: JogFor(gState.arcState + 2, 41); return;
    case 41: RecordAfterJog(); return;
    default: return;
  }
}

// An error manual jogging reported already is not reported again.
void TakeControllerError() {
  const int32_t error = gControllerError;
  TManualMode& manual = ManualMode();
  if (error != manual.reportedError && error != gState.reportedError) {
    ShowError(kControllerErrorBase + error, 0, nullptr);
  }
  gState.reportedError = error;
  manual.reportedError = 0;
  gControllerError = 0;
  CloseOrEnd();
}

}  // namespace

TTeachInState& TeachIn() { return gState; }
TModeSteps& TeachInSteps() { return gSteps; }

TAxes MachineAxes() {
  TAxes axes;
  for (int32_t axis = 0; axis < 4; ++axis) axes.v[axis] = gMachinePos[axis];
  return axes;
}

TTeachInContext LineContext() {
  TTeachInContext context;
  context.format = TeachInWindow().Format();
  context.zero = gState.zero;
  context.rapid = TeachInWindow().RapidChecked();
  context.has4th = gHas4thAxis != 0;
  context.fourthLetterParam = Param(param::X4PROG);
  return context;
}

void JogFor(int32_t captionMode, int32_t next) {
  // The return sub-step is set before the push, so teach-in continues there once manual jogging
  // has left the stack: 30 goes on at 31, 40 at 41.
  GoTo(next);
  gTeachInCaptionMode = captionMode;
  StateStackOp(soPush, psManual);
}

void DiscardKeys() {
  while (KeyAvailable()) NextKey();
}

void TeachInStep() {
  if (gControllerError != 0) {
    TakeControllerError();
    return;
  }
  RunSubStep(gTeachInSubStep);
}

void ShowTeachInForm() {
  if (!gState.windowRequested || gControllerError != 0) return;
  // Both flags change before ShowModal, because steps go on while a modal window is up: sub-step 1
  // waits for the first and CloseOrEnd reads the second.
  gState.windowRequested = false;
  gState.windowShown = true;
  TeachInWindow().ShowModal();
}

void TeachInWindowClosed() {
  gState.windowShown = false;
  GoTo(kTeachInEnd);
}

void StartRecording() {
  TTeachInWindow& window = TeachInWindow();
  window.Enable(TTeachInControls::FormatChoice, false);
  window.Enable(TTeachInControls::Recording, true);
  window.Enable(TTeachInControls::Arc, false);
  // The list starts as the marker alone, selected, so that the start lines go in above it.
  gState.lines.assign(1, kTeachInMarker);
  gState.selected = 0;
  const TTeachInFormat format = window.Format();
  if (format == TTeachInFormat::DinIso) {
    window.Enable(TTeachInControls::DinOptions, true);
    window.SetMotionCaptions(UiText(6, 96), UiText(6, 97));
  }
  AddLines(StartLines(format));
}

void TeachZeroPoint() {
  if (gTeachInSubStep == kTeachInIdle) GoTo(30);
}

void TeachLine() {
  if (gTeachInSubStep != kTeachInIdle) return;
  gState.arcState = 0;
  GoTo(40);
}

void TeachArc() {
  if (gTeachInSubStep != kTeachInIdle) return;
  // The arc starts at the position read by the latest idle step.
  gState.p1 = gState.last;
  gState.arcState = 1;
  GoTo(40);
}

void TakeOverPosition() { AddTeachInLine(PositionLine(LineContext(), gState.last, gState.last, true)); }

void DeleteTeachInLine() {
  // The marker is the last line and cannot be deleted: of three lines only 0 and 1 can go. After
  // the erase the same index selects the following line.
  const int32_t marker = static_cast<int32_t>(gState.lines.size()) - 1;
  if (gState.selected < 0 || gState.selected >= marker) return;
  gState.lines.erase(gState.lines.begin() + gState.selected);
  gState.saved = false;
  ShowList();
}

void AddProgramEnd() { AddLines(EndLines(TeachInWindow().Format())); }
void SelectTeachInTool(int32_t tool) { AddTeachInLine(ToolLine(TeachInWindow().Format(), tool)); }
void SetTeachInSpindle(bool on) { AddTeachInLine(on ? "M3" : "M5"); }
void SetTeachInCoolant(bool on) { AddTeachInLine(on ? "M7" : "M9"); }
void SelectTeachInRapid(bool rapid) { TeachInWindow().Enable(TTeachInControls::Arc, !rapid); }
void SetTeachInFeed(double feed) { AddTeachInLine(FeedLine(feed)); }

void SelectTeachInLine(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(gState.lines.size())) return;
  gState.selected = index;
  ShowList();
}

void AddTeachInLine(const std::string& line) {
  if (gState.lines.empty()) {
    gState.lines.assign(1, kTeachInMarker);
    gState.selected = 0;
  }
  if (gState.selected < 0) gState.selected = static_cast<int32_t>(gState.lines.size()) - 1;
  // With only the marker M, selected at 0, adding A gives A, M and selection 1, so a following B
  // lands between them.
  gState.lines.insert(gState.lines.begin() + gState.selected, line);
  // The selection stays on the line it was on.
  ++gState.selected;
  ShowList();
  TeachInWindow().Enable(TTeachInControls::Save, true);
  gState.saved = false;
}

const std::vector<std::string>& TeachInLines() { return gState.lines; }
bool TeachInSaved() { return gState.saved; }

void EndTeachIn() {
  // SaveTeachIn returns only with saved set, by a written file or by giving up, so the window is
  // closed either way.
  if (!gState.saved) SaveTeachIn();
  TeachInWindow().Close();
}

// The fresh state counts as saved and has nothing selected, so ending teach-in right after a reset
// asks for no file.
void ResetTeachIn() {
  gTeachInSubStep = 0;
  gSteps.Reset();
  gState = TTeachInState();
}
