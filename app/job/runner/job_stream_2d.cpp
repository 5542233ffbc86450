// The 2-D element stream, states 100 to 111: one element per pass, turned
// into the pen-up and pen-down sequences, the tool decision and the move line.
#include <algorithm>
#include <cstdlib>

#include "core/base/controller_status.h"
#include "core/base/job_outputs.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/link/controller_caps.h"
#include "core/params/macro_file.h"
#include "core/params/units.h"
#include "job/runner/job_runner.h"
#include "job/runner/job_states.h"
#include "job/runner/job_terms.h"
#include "job/runner/runner_state.h"
#include "job/runner/send_and_wait.h"
#include "job/runner/shared_steps.h"
#include "job/runner/stream_tool_decision.h"

namespace {

constexpr int32_t kOutputVersion = 12004;  // first controller with "Q" lines in jobs
constexpr int32_t kMaxInput = 255;
// Exclusive limit: a dwell of 29999 is sent, one of 30000 is dropped without a line.
constexpr int32_t kMaxDwell_ms = 30000;
// Macros of the events around the pen and the tool.
// Output codes of SetOutputBits: +n sets bit n-1.

TRunnerElement& Current() { return gRunner.current; }

void NoteNewTool(int32_t tool) { ProtocolNote(Format("New tool %d", tool).c_str()); }

// Starts each pass. The state stays at jsStream2D unless the switch changes it, so an element that
// only sends a line is finished here and the next call reads another; moves and arc marks go on
// through the pen and tool states.
void ReadElement() {
  TStreamElement e{};
  if (!NextJobElement(e)) {
    EndOfStream(jsStream2D);
    return;
  }
  TakeStreamElement(e);
  // PenUp leaves the tool here when it goes back for another pass. It must replace gActiveTool
  // after TakeStreamElement, which has just set the element's own tool, and it holds for one
  // element only.
  if (gRunner.passTool != 0) {
    gActiveTool = gRunner.passTool;
    gRunner.passTool = 0;
  }
  TRunnerElement& c = Current();
  c.startUndelivered = UndeliveredPathStart(c.start[0], c.start[1]);
  MarkSentElement();
  gJobState = jsStream2D;
  switch (e.type) {
    case etDispenseOff:
      SetOutputBits(-kDosing, 0, true);
      return;
    case etMoveXY:
    case etAxisMove:
    case etArcBegin:
    case etArcEnd:
      gJobState = jsPenUpMacro;
      return;
    case etWaitInput: {
      // The sign is kept: -3 sends I-3. Outside 1 to 255 in size, such as 0 or 256, nothing is
      // sent.
      const int32_t input = std::abs(e.x) >= 1 && std::abs(e.x) <= kMaxInput ? e.x : 0;
      if (input != 0) SendLine("I%d\r", input);
      return;
    }
    case etDwell:
      if (e.x > 0 && e.x < kMaxDwell_ms) SendLine("W%d\r", e.x);
      return;
    case etOutput:
      if (gControllerVersion < kOutputVersion) return;
      // The sign carries the level: 5 sends Q5,1 and -5 sends Q5,0.
      if (e.x < 1) {
        SendLine("Q%d,0\r", -e.x);
      } else {
        SendLine("Q%d,1\r", e.x);
      }
      return;
    case etSpindle:
      // Enters behind jsPenUpMacro, so the macro before pen-up does not run on this way.
      if (gActiveTool == 0) gJobState = 103;  // the pen goes away
      return;
    default:
      return;
  }
}

// Pen going up: lift to the safe height; multi-pass paths go back to their start.
void PenUp() {
  TJobRunner& r = gRunner;
  TRunnerElement& c = r.current;
  gJobState = 104;
  // Acts only on the change from down to up. previousPenUp still holds the last element's value
  // here, because ToolAndPen updates it later in the pass.
  if (!c.penUp || c.previousPenUp) return;
  SetOutputBits(-kDosing, 0, false);
  SetOutputBits(-kCoolant, 0, false);
  SetOutputBits(kBlowOut, 0, true);
  SendLine("C10\r");
  SendLine("W10\r");
  const int32_t shown = gDisplayedTool;
  // The row follows the displayed tool, not the active one, which may already be the next tool:
  // displayed tool 2 lifts with V32.
  if (shown > 0) {
    SendLine("V%d,Z%d\r", shown + 30, SafeHeight());
  } else {
    SendLine("V3,Z%d\r", SafeHeight());
  }
  if (Param(param::WZO) != 0 && DialogBoxEnabled("wartenaufzoben")) SendLine("I234\r");
  if (Param(param::WNH) != 0) SendLine("W%d\r", Param(param::WNH));
  // The lift used another row, so the next CutMove has to name its own again.
  r.fullMove = true;
  SetOutputBits(-kBlowOut, 0, true);
  // Without a tool shown the passes of tool 1 count, as the walk counts them.
  const int32_t passes = ToolParam(param::WPW1, shown > 0 ? shown : 1);
  // WPW1 counts the repeats, not the runs. With WPW1 = 2, passIndex goes 0, 1, 2 over three runs
  // of the path; the pen-up after the third finds 2 >= 2 and resets it to 0 for the next path.
  if (r.passIndex >= passes) {
    r.passIndex = 0;
  } else {
    ++r.passIndex;
    // Going straight back to reading skips ToolAndPen, which normally stores this. Without it the
    // first element of the repeat would not count as a pen-down and the tool would stay up.
    c.previousPenUp = c.penUp;
    MarkJobElement(2);
    r.passTool = shown;
    gJobState = jsStream2D;
  }
  // Follows both branches, so the macro also runs between the passes of one path.
  RunMacroIfDefined(kAfterPenUpMacro);
}

void BeforeToolChange() {
  const TRunnerElement& c = Current();
  gJobState = 105;
  const int32_t mode = Param(param::WW);
  const int32_t a = gActiveTool;
  // Tool 0 counts as a change only when the stream has already moved and a changer is present; WW
  // 0 and 3 skip the macro altogether.
  if (mode != 0 && mode != 3 && a != gDisplayedTool && c.HasTarget() &&
      (a > 0 || (gRunner.moved && gToolChangerPresent))) {
    RunMacroIfDefined(kBeforeToolChangeMacro);
  }
}

void RunToolsOwnMacro() {
  const TRunnerElement& c = Current();
  gJobState = jsPenDown2D;
  if (gActiveTool != gDisplayedTool && c.HasTarget() && Param(param::WW) != 0) {
    // The range check guards only the macro lookup; the knife step below runs for a tool outside
    // it too.
    if (gActiveTool >= 1 && gActiveTool <= kToolCount) RunMacroIfDefined(ToolMacro(gActiveTool));
    TakeKnifeFromMachine(gActiveTool);
  }
}

// Turns the element's target into machine position, once per pass: x 1000 with an offset of 50
// becomes 1050. The sums run in 64 bits and are clamped, so a huge coordinate cannot wrap round.
// Arc segments never come through here, so SkipArcSegments adds the offset itself.
void AddMacroOffset() {
  TRunnerElement& c = Current();
  gJobState = 108;
  if (gRunner.knifeState < 3 && c.HasTarget()) {
    c.e.x = Saturate32(int64_t{c.e.x} + gMacroOffset[0]);
    c.e.y = Saturate32(int64_t{c.e.y} + gMacroOffset[1]);
    c.e.z = Saturate32(int64_t{c.e.z} + gMacroOffset[2]);
    c.e.u = Saturate32(int64_t{c.e.u} + gMacroOffset[3]);
  }
  if (!c.penUp && c.previousPenUp) RunMacroIfDefined(kBeforePenDownMacro);
}

// Writes both tool globals through references. With the pen up, or while the changer works, only a
// pen-up move with a target in tool change mode updates the display, and only for a tool above 0.
// Otherwise an unset tool becomes 1: with both at 0, both end at 1, before PenDown uses the tool
// as row and parameter index.
void ShowTool() {
  const TRunnerElement& c = Current();
  int32_t& a = gActiveTool;
  int32_t& d = gDisplayedTool;
  if (!c.HasTarget() || c.penUp || ChangerWorks()) {
    if (!(c.penUp && c.HasTarget() && ToolChangeMode())) return;
    if (a != d) NoteNewTool(a);
    if (a > 0) {
      d = a;
      ShowStatusTool(a);
    }
    return;
  }
  if (a != d) NoteNewTool(a);
  if (a > 0) d = a;
  if (d == 0) d = 1;
  if (a == 0) a = 1;
  ShowStatusTool(a);
}

bool RotaryEngraving() { return gRotaryEngraving && Param(param::RAENA) != 0; }

// The job's first path and a path after switched-off tools start where no
// move of the stream took the machine: it goes there as after a tool change.
// A resume goes on from the resume point, where the tool is already down.
void TakeUndeliveredPathStart() {
  TJobRunner& r = gRunner;
  TRunnerElement& c = r.current;
  if (!c.startUndelivered || r.resumePending || RotaryEngraving()) return;
  c.startUndelivered = false;
  // The start comes without the macro offset, while lastPos contains it; both must be in the same
  // terms for ReturnToPathStart to compare them.
  r.pathStart[0] = Saturate32(int64_t{c.start[0]} + gMacroOffset[0]);
  r.pathStart[1] = Saturate32(int64_t{c.start[1]} + gMacroOffset[1]);
  r.awayFromPath = true;
}

// The order matters: the path start is settled first because the knife turn measures from it, the
// spindle starts before any lowering, and the rapid to the path start goes out while the tool is
// still up. Then Z goes to the work surface in row 3 and on to the depth in the tool's own row.
void PenDown() {
  TJobRunner& r = gRunner;
  const TRunnerElement& c = r.current;
  const int32_t a = gActiveTool;
  const bool knife = IsKnifeTool(a);
  TakeUndeliveredPathStart();
  StartSpindleBeforeLowering();
  if (knife) {
    // Turned into the first segment as it is cut: from the path start.
    const int32_t* from = r.awayFromPath ? r.pathStart : r.lastPos;
    TurnKnifeForPenDown(Saturate32(int64_t{c.e.x} - from[0]), Saturate32(int64_t{c.e.y} - from[1]));
  }
  // Marks the path's start on the first pass only, so that PenUp returns to the same element for
  // each repeat.
  if (r.passIndex == 0 && !(r.resumePending && MarkJobElement(3) == 1)) MarkJobElement(1);
  r.resumePending = false;
  // Must be tested before ReturnToPathStart, which overwrites lastPos.
  if (ToolChangeMode() && (c.e.x != r.lastPos[0] || c.e.y != r.lastPos[1])) r.moved = true;
  ReturnToPathStart();
  SetOutputBits(kCoolant, 0, true);
  const int64_t zeroZ = int64_t{Param(param::UZ)} + gMacroOffset[2];
  SendLine("V3,Z%d\r", LimitZ(CorrectZForJobTool(Saturate32(zeroZ))));
  SendLine("C08\r");
  SendLine("W10\r");
  const int64_t toolDepth = Param(param::ZAXDIS) != 0 ? -ToolParam(param::WT1, a) : ToolParam(param::WT1, a);
  // Each pass adds WZK1 once more. With zeroZ 10000, toolDepth 1500 and WZK1 500, pass 0 goes to
  // 11500 and pass 2 to 12500, before the tool's correction.
  const int64_t depth = zeroZ + toolDepth + int64_t{ToolParam(param::WZK1, a)} * r.passIndex;
  const int32_t z = CorrectZForJobTool(Saturate32(depth));
  if (knife) {
    // The knife stays SCHNH above its depth until its first move lowers it.
    r.knifeLifted = true;
    SendLine("V3,Z%d\r", LimitZ(Saturate32(int64_t{z} - Param(param::SCHNH))));
  } else {
    SendLine("V%d,Z%d\r", a + 10, LimitZ(z));
  }
  if (Param(param::WZ) != 0 && DialogBoxEnabled("wartenaufz")) SendLine("I233\r");
  if (Param(param::WNS) != 0) SendLine("W%d\r", Param(param::WNS));
  r.fullMove = true;
  if (gJobFeaturesEnabled) {
    SetOutputBits(kDosing, 0, true);
    if (Param(param::DSEIN) != 0) SendLine("W%d\r", Param(param::DSEIN));
  }
  RunMacroIfDefined(kAfterPenDownMacro);
}

// ShowTool comes first because it can change the active tool that PenDown reads. previousPenUp is
// stored last, since the pen tests of all earlier states in the pass need the old value.
void ToolAndPen() {
  TRunnerElement& c = Current();
  gJobState = 109;
  ShowTool();
  if (!c.penUp && c.previousPenUp) PenDown();
  c.previousPenUp = c.penUp;
}

void SentMove(int32_t x, int32_t y) {
  TJobRunner& r = gRunner;
  r.lastPos[0] = x;
  r.lastPos[1] = y;
  ++r.commandsSincePoll;
  r.moved = true;
}

// The Y coordinate drives the fourth axis of a rotary engraving.
void RotaryMove(int32_t dx, int32_t dy) {
  const TRunnerElement& c = Current();
  // With y 5000, X4U 200 and UY 1000, U becomes 4200.
  const int32_t u = Saturate32(int64_t{c.e.y} + Param(param::X4U) - Param(param::UY));
  if (c.penUp && c.HasTarget()) {
    // The row follows the axis with the longer way: V7 when U dominates, V1 when X does or both
    // are equal.
    SendLine(std::llabs(dx) < std::llabs(dy) ? "V7,X%d,U%d\r" : "V1,X%d,U%d\r", c.e.x, u);
  } else if (!c.penUp && (dx != 0 || dy != 0)) {
    SendLine("V%d,X%d,U%d\r", gActiveTool + 20, c.e.x, u);
  } else {
    return;
  }
  SentMove(c.e.x, c.e.y);
}

// Names the row only after something else has used one; further cuts send bare coordinates. Tool 2
// going from 1000,1000 to 1500,1000 with REL sends V22,x500, or just x500 when the row still
// holds; without REL it sends X1500,Y1000. The caller makes sure that dx and dy are not both 0.
void CutMove(int32_t dx, int32_t dy) {
  TJobRunner& r = gRunner;
  const TRunnerElement& c = r.current;
  const int32_t row = gActiveTool + 20;
  const bool relative = Param(param::REL) != 0;
  if (r.fullMove && relative) {
    if (dx == 0) {
      SendLine("V%d,y%d\r", row, dy);
    } else if (dy == 0) {
      SendLine("V%d,x%d\r", row, dx);
    } else {
      SendLine("V%d,x%d,y%d\r", row, dx, dy);
    }
  } else if (r.fullMove) {
    SendLine("V%d,X%d,Y%d\r", row, c.e.x, c.e.y);
  } else if (relative) {
    if (dx == 0) {
      SendLine("y%d\r", dy);
    } else if (dy == 0) {
      SendLine("x%d\r", dx);
    } else {
      SendLine("x%d,y%d\r", dx, dy);
    }
  } else {
    SendLine("X%d,Y%d\r", c.e.x, c.e.y);
  }
  r.fullMove = false;
  SentMove(c.e.x, c.e.y);
}

// Pacing follows in every case but an arc's begin, which goes to state 110 first. The rotary test
// stands before the knife test and lets arc marks through; a knife tool then hands these to
// KnifeMove as well, so it never reaches state 110.
void Move() {
  TJobRunner& r = gRunner;
  TRunnerElement& c = r.current;
  gJobState = jsPacing2D;
  // Moves the target by the change of the zero height, once: noted 10000, UZ now 10200, so z 12000
  // becomes 12200.
  if (gZeroZBeforeProbe != 0) {
    c.e.z = Saturate32(int64_t{c.e.z} - gZeroZBeforeProbe + Param(param::UZ));
    gZeroZBeforeProbe = 0;
  }
  if (c.penUp && c.HasTarget()) r.awayFromPath = false;  // the pen-up move goes to a new path
  const int32_t dx = Saturate32(int64_t{c.e.x} - r.lastPos[0]);
  const int32_t dy = Saturate32(int64_t{c.e.y} - r.lastPos[1]);
  const int32_t type = c.e.type;
  if (RotaryEngraving() && type != etArcBegin && type != etArcEnd) {
    RotaryMove(dx, dy);
    return;
  }
  if (IsKnifeTool(gActiveTool)) {
    KnifeMove();
    return;
  }
  if (type == etArcBegin) {
    gJobState = 110;
    return;
  }
  if (type == etArcEnd) return;  // consumed by state 110; a stray one moves nothing
  if (c.penUp) {
    if (!c.HasTarget()) return;
    SendRapidXY(r.lastPos[0], r.lastPos[1], c.e.x, c.e.y);
    r.fullMove = true;
    SentMove(c.e.x, c.e.y);
  } else if (dx != 0 || dy != 0) {
    CutMove(dx, dy);
  }
}

void Arc() {
  const TRunnerElement& c = Current();
  SendLine("K%d,x%d,y%d,p%d\r", gActiveTool + 20, c.arcX, c.arcY, c.arcAngle);
  SkipArcSegments(jsStream2D, jsPacing2D);
}

}  // namespace

void LeavePathForToolChange() {
  TJobRunner& r = gRunner;
  std::copy(r.lastPos, r.lastPos + 4, r.pathStart);
  r.awayFromPath = true;
}

// Also used by the 3-D stream. The flag is cleared even when the machine already stands at the
// start, and lastPos takes the new place so that the next relative move is measured from there.
void ReturnToPathStart() {
  TJobRunner& r = gRunner;
  if (!r.awayFromPath) return;
  r.awayFromPath = false;
  if (r.pathStart[0] == r.lastPos[0] && r.pathStart[1] == r.lastPos[1]) return;
  SendRapidXY(r.lastPos[0], r.lastPos[1], r.pathStart[0], r.pathStart[1]);
  r.lastPos[0] = r.pathStart[0];
  r.lastPos[1] = r.pathStart[1];
  r.moved = true;
}

void TakeStreamElement(const TStreamElement& e) {
  TRunnerElement& c = gRunner.current;
  c.e = e;
  c.penUp = e.penUp != 0;
  // Kept apart from c.e, because AddMacroOffset later shifts c.e and the K line needs the values
  // as they came.
  c.arcX = e.x;
  c.arcY = e.y;
  c.arcAngle = e.z;
  gActiveTool = ReduceTool(e.tool);
}

// Keeps the count in step with the E lines sent. The segments that SkipArcSegments consumes get no
// mark of their own.
void MarkSentElement() {
  if (!gRunner.elementMarkers) return;
  ++gSentElementCount;
  SendLine("E\r");
}

// The one K line has already cut the whole arc, so its segments are read only to learn where it
// ends; the last one leaves its position in lastPos. The caller passes its own states, as both
// streams share this. If the stream ends before etArcEnd, EndOfStream takes over and pacingState
// is not set.
void SkipArcSegments(int32_t streamState, int32_t pacingState) {
  TJobRunner& r = gRunner;
  r.fullMove = true;
  ++r.commandsSincePoll;
  r.moved = true;
  TStreamElement e{};
  for (;;) {
    if (!NextJobElement(e)) {
      EndOfStream(streamState);
      return;
    }
    if (e.type == etArcEnd) break;
    r.lastPos[0] = Saturate32(int64_t{e.x} + gMacroOffset[0]);
    r.lastPos[1] = Saturate32(int64_t{e.y} + gMacroOffset[1]);
  }
  gJobState = pacingState;
}

void ShowElementTool() { ShowTool(); }

// Lets the 3-D stream use the same rotary move; dx and dy only choose the row and detect a move of
// no length, the target comes from the current element.
void RotaryEngravingMove(int32_t dx_um, int32_t dy_um) { RotaryMove(dx_um, dy_um); }

// Runs one step per call. Each step stores the state that follows before it does its work, or
// leaves that to DecideTool and PaceStream. A state that is not handled returns false and changes
// nothing.
bool RunStream2DState(int32_t state) {
  switch (state) {
    case jsStream2D: ReadElement(); return true;
    case jsPenUpMacro: {
      const TRunnerElement& c = Current();
      gJobState = 103;
      if (c.penUp && !c.previousPenUp) RunMacroIfDefined(kBeforePenUpMacro);
      return true;
    }
    case 103: PenUp(); return true;
    case 104: BeforeToolChange(); return true;
    case 105: DecideTool(kStream2D); return true;
    case jsToolState2D: RunToolsOwnMacro(); return true;
    case jsPenDown2D: AddMacroOffset(); return true;
    case 108: ToolAndPen(); return true;
    case 109: Move(); return true;
    case 110: Arc(); return true;
    case jsPacing2D: PaceStream(jsStream2D); return true;
    default: return false;
  }
}
