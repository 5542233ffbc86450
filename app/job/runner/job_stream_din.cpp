// The DIN/ISO and ISEL NCP element stream, states 300 to 311: four axes,
// program halts, outputs by number, arcs in any plane, and rotary moves
// with a feed from the working radius.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

#include "core/base/controller_status.h"
#include "core/base/job_outputs.h"
#include "core/base/param_table.h"
#include "core/link/controller_caps.h"
#include "core/params/macro_file.h"
#include "core/params/units.h"
#include "job/runner/feed_rows.h"
#include "job/runner/job_runner.h"
#include "job/runner/job_states.h"
#include "job/runner/job_terms.h"
#include "job/runner/macros/macro_executor.h"
#include "job/runner/runner_state.h"
#include "job/runner/send_and_wait.h"
#include "job/runner/shared_steps.h"
#include "job/runner/stream_3d_steps.h"
#include "job/runner/stream_tool_decision.h"

namespace {

constexpr int32_t kMaxDwell_ms = 1000000;
constexpr int32_t kToolRapidGroup = 1;  // the WV/WBD group of the tool speeds
constexpr int32_t kFirstLineOutput = 9;
constexpr int32_t kLastLineOutput = 127;
constexpr int32_t kStartInput = 255;
constexpr int32_t kShortestMoveLine = 5;  // "V1" and a CR move nothing
constexpr int32_t kZ = 2;
constexpr int32_t kU = 3;

// The element as the stream delivered it: an arc's plane and angle, before the macro offset.
TStreamElement gDelivered{};

TRunnerElement& Current() { return gRunner.current; }

void SendSpindleStartGroupWaits() {
  if (Param(param::SZEIT) != 0) SendLine("W%d\r", Param(param::SZEIT));
  if (Param(param::WSP) != 0 && DialogBoxEnabled("wartenaufspindel")) SendLine("I228\r");
}

void SendStartInputPair() {
  SendLine("I-%d\r", kStartInput);
  SendLine("I%d\r", kStartInput);
}

// The next copy starts with the spindle running.
void StartSpindleForCopy() {
  TJobRunner& r = gRunner;
  if (r.spindleValue == 0) {
    const int64_t maxSpeed = Param(param::DREH) > 0 ? Param(param::DREH) : 1;
    r.spindleValue = static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{Param(param::SDREH)} * kMaxSpindleValue / maxSpeed, 0, kMaxSpindleValue));
    SendLine("D%d\r", r.spindleValue);
  }
  if (Param(param::NOAO) != 0) return;
  SetOutputBits(kCollet, 0, false);
  SetOutputBits(kSpindle, 0, true);
  SendSpindleStartGroupWaits();
}

void EndOfCopy() {
  TJobRunner& r = gRunner;
  if (!StopsAtUnconvertedRest() && NextCopy()) {
    StartSpindleForCopy();
    gJobState = jsStreamDin;
    return;
  }
  SendLine("D0\r");
  r.spindleValue = 0;
  gCopyIndexX = gCopyIndexY = 0;
  gJobState = jsEndOfStream;
}

void ReadElement() {
  TStreamElement e{};
  if (!NextJobElement3D(e)) {
    EndOfCopy();
    return;
  }
  gDelivered = e;
  TakeStreamElement(e);
  gJobState = 301;
  if (e.type != etProgramHalt) return;
  if (DialogBoxEnabled("wartenaufstart")) {
    SendStartInputPair();
  } else {
    gJobState = 740;  // the program pause, back to 301
  }
}

void TakeFeed(int32_t value) {
  TJobRunner& r = gRunner;
  if (Param(param::GI) != 0 || value < 1) return;
  const int32_t speed = DinStreamFeed_um_per_s(value);
  const int32_t f = std::min(std::min(speed, Param(param::GMX)), Param(param::GMY));
  const int32_t a = gActiveTool;
  const int32_t d = gDisplayedTool;
  if (d > 0) {
    SendWorkingFeed(d, f);
    // Before the program names a tool there is none to feed: row 20 is tool
    // 10's lowering speed.
    if (a != d && a != 0) SendWorkingFeed(a, f);
  } else if (a != 0) {
    SendWorkingFeed(a, f);
  }
  r.fullMove = true;
  r.feedSent = f;
  gResendToolSpeeds[kToolRapidGroup] = 1;
  r.rotaryFeedMemory = gHas4thAxis ? std::min(speed, Param(param::X4GM)) : 0;
}

// Before a cut: the tool that cuts runs at the feed the program stated, also
// when no tool was known as the feed came (the first job of a session) or
// the program changed the tool after it.
void SendFeedToCuttingTool() {
  TJobRunner& r = gRunner;
  const int32_t tool = gActiveTool;
  if (r.feedSent == 0 || tool < 1 || tool > kToolCount) return;
  if (SetWorkingFeed(tool, r.feedSent)) r.fullMove = true;
}

void SwitchOutput(int32_t value) {
  if (value >= -kEighthOutput && value <= kEighthOutput) {
    SetOutputBits(value, 0, true);
    if (value == kSpindle) SendSpindleStartGroupWaits();
    return;
  }
  if (!ControllerHasOutputLines()) return;
  if (value >= kFirstLineOutput && value <= kLastLineOutput) {
    SendOutputLine(value, true);
  } else if (value <= -kFirstLineOutput && value >= -kLastLineOutput) {
    SendOutputLine(-value, false);
  }
}

void TakeElement() {
  const TStreamElement& e = Current().e;
  gJobState = jsStreamDin;
  MarkSentElement();
  switch (e.type) {
    case etSpeeds: TakeFeed(e.x); return;
    case etSpindle: SendSpindleElement(e.x); return;
    case etWaitInput: SendWaitInputElement(e.x); return;
    case etDwell: SendDwellElement(e.x, kMaxDwell_ms); return;
    case etOutput: SwitchOutput(e.x); return;
    case etProgramHalt:
      if (DialogBoxEnabled("wartenaufstart")) SendStartInputPair();
      return;
    case etMoveXY:
    case etAxisMove:
    case etArcBegin:
    case etArcEnd:
    case etNoAxes:
      gJobState = 302;
      return;
    default: return;
  }
}

// Type 13 (a move without axes) only takes the tool over.
void OffsetOrToolOnly() {
  const TRunnerElement& c = Current();
  if (c.e.type != etNoAxes) {
    gJobState = 308;
    AddMacroOffset();
    return;
  }
  gJobState = jsStreamDin;
  if (!ToolChangeMode()) return;
  if (gActiveTool > 0) gDisplayedTool = gActiveTool;
  if (gDisplayedTool == 0) gDisplayedTool = 1;
  if (gActiveTool == 0) gActiveTool = 1;
}

void ToolAndPen() {
  gJobState = 309;
  ShowElementTool();
  if (ToolChangeMode()) {
    if (gDisplayedTool == 0) gDisplayedTool = 1;
    if (gActiveTool == 0) gActiveTool = 1;
  }
  PenGoingDown(false);
}

// ",X" when x changed, ",Y", ",Z", ",U" when their distances are not 0.
std::string ChangedCoordinates(bool xChanged, int32_t dy, int32_t dz, int32_t du) {
  const TStreamElement& e = Current().e;
  std::string text;
  if (xChanged) text += Format(",X%d", e.x);
  if (dy != 0) text += Format(",Y%d", e.y);
  if (dz != 0) text += Format(",Z%d", e.z);
  if (du != 0) text += Format(",U%d", e.u);
  return text;
}

void SendComposed(const std::string& line) {
  if (static_cast<int32_t>(line.size()) > kShortestMoveLine) SendLine("%s", line.c_str());
}

// The rotary feed from the working radius: a turn at the feed sent, in
// degrees per time unit, at most X4GE.
int32_t RotaryFeed() {
  const TJobRunner& r = gRunner;
  const int64_t surface = std::llabs(int64_t{Param(param::UZ)} + gMacroOffset[kZ]);
  const int64_t radius = std::llabs(std::llabs(int64_t{r.lastPos[kZ]}) - surface);
  const auto circumference = static_cast<int64_t>(2 * std::numbers::pi * static_cast<double>(radius));
  const double t = circumference == 0 ? 0.1 : static_cast<double>(circumference) / r.feedSent;
  const double feed = std::trunc(360000.0 / t);
  return static_cast<int32_t>(std::min(feed, static_cast<double>(Param(param::X4GE))));
}

bool RotaryFeedApplies(int32_t du) {
  const int32_t program = Param(param::X4PROG);
  return (program == 3 || program == 4) && gRunner.feedSent != 0 && du != 0 && Param(param::ZAXDIS) != 0;
}

void SendRotaryFeed() {
  TJobRunner& r = gRunner;
  const int32_t feed = RotaryFeed();
  if (feed == r.rotaryFeedMark) return;
  SendLine("G8,%d\r", feed);
  r.rotaryFeedMark = feed;
}

void RapidMove(bool xChanged, int32_t dx, int32_t dy, int32_t dz, int32_t du) {
  TJobRunner& r = gRunner;
  const TStreamElement& e = r.current.e;
  const int64_t d[4] = {std::llabs(dx), std::llabs(dy), std::llabs(dz), std::llabs(du)};
  if (gHas4thAxis && e.type == etAxisMove) {
    static constexpr char kLeading[4][3] = {"V1", "V2", "V3", "V7"};
    int32_t leading = 0;
    while (leading < 3 && !(d[leading] >= d[0] && d[leading] >= d[1] && d[leading] >= d[2] && d[leading] >= d[3])) {
      ++leading;
    }
    SendComposed(kLeading[leading] + ChangedCoordinates(xChanged, dy, dz, du) + "\r");
  } else if (e.type == etAxisMove) {
    if (Param(param::NO3DATG0) != 0) {
      if (dz < 0) SendLine("V3,Z%d\r", e.z);  // upwards before the move
      SendLine(d[1] < d[0] ? "V1,X%d,Y%d\r" : "V2,X%d,Y%d\r", e.x, e.y);
      if (dz > 0) SendLine("V3,Z%d\r", e.z);
    } else if (d[2] > d[0] && d[2] > d[1]) {
      SendLine("V3,X%d,Y%d,Z%d\r", e.x, e.y, e.z);
    } else {
      SendLine(d[1] < d[0] ? "V1,X%d,Y%d,Z%d\r" : "V2,X%d,Y%d,Z%d\r", e.x, e.y, e.z);
    }
  } else {
    SendRapidXY(r.lastPos[0], r.lastPos[1], e.x, e.y);
  }
  r.fullMove = true;
}

void RotaryCut(bool xChanged, int32_t dx, int32_t dy, int32_t dz, int32_t du) {
  TJobRunner& r = gRunner;
  const TStreamElement& e = r.current.e;
  const bool rotary = RotaryFeedApplies(du);
  if (dx != 0 || dy != 0) {
    if (rotary) SendRotaryFeed();
    const std::string prefix = rotary ? std::string("V8") : Format("V%d", gActiveTool + 20);
    SendComposed(prefix + ChangedCoordinates(xChanged, dy, dz, du) + "\r");
  } else if (rotary) {
    SendRotaryFeed();
    SendComposed(dz != 0 ? Format("V8,Z%d,U%d\r", e.z, e.u) : Format("V8,U%d\r", e.u));
  } else {
    if (r.rotaryFeedMemory != 0) {
      SendLine("G9,%d\r", r.rotaryFeedMemory);
      r.rotaryFeedMemory = 0;
    }
    SendComposed(dz != 0 ? Format("V9,Z%d,U%d\r", e.z, e.u) : Format("V9,U%d\r", e.u));
  }
  r.fullMove = true;
}

// "V<a+30>,Z" upwards or "V<a+10>,Z" downwards: Z alone at the tool's own speeds.
void SendZAtToolSpeed(int32_t dz, int32_t z) {
  SendLine("V%d,Z%d\r", dz < 1 ? gActiveTool + 30 : gActiveTool + 10, z);
  gRunner.fullMove = true;
}

// After a change in the middle of a path the tool stands at the change's
// clearance height: back over the path point, the fourth axis where it was,
// then down to the point's depth at the tool's lowering speed, so that the
// next cut is the one programmed, not a ramp down from the clearance height.
void ReturnToPathPoint() {
  TJobRunner& r = gRunner;
  const int32_t z = r.pathStart[kZ];
  const int32_t u = r.pathStart[kU];
  ReturnToPathStart();
  if (gHas4thAxis && r.lastPos[kU] != u) {
    SendLine("V7,U%d\r", u);
    r.lastPos[kU] = u;
  }
  if (z > r.lastPos[kZ]) {  // Z grows downwards
    SendZAtToolSpeed(z - r.lastPos[kZ], z);
    r.lastPos[kZ] = z;
  }
}

void Cut(bool xChanged, int32_t dx, int32_t dy, int32_t dz) {
  TJobRunner& r = gRunner;
  const TStreamElement& e = r.current.e;
  const int32_t row = gActiveTool + 20;
  const bool full = r.fullMove;
  const std::string prefix = full ? Format("V%d,", row) : std::string();
  r.fullMove = false;
  if (Param(param::REL) != 0) {
    if (e.type != etMoveXY && dz != 0) {
      if (Param(param::GI) == 1 && !xChanged && dy == 0) {
        SendZAtToolSpeed(dz, e.z);
      } else {
        SendLine("%sx%d,y%d,z%d\r", prefix.c_str(), dx, dy, dz);
      }
    } else {
      SendLine("%sx%d,y%d\r", prefix.c_str(), dx, dy);
    }
  } else if (e.type != etMoveXY && e.z != r.lastPos[kZ]) {
    SendLine("%sX%d,Y%d,Z%d\r", prefix.c_str(), e.x, e.y, e.z);
  } else {
    SendLine("%sX%d,Y%d\r", prefix.c_str(), e.x, e.y);
  }
}

void Move() {
  TJobRunner& r = gRunner;
  TRunnerElement& c = r.current;
  gJobState = 311;
  if (TakeZNote()) r.lastPos[kZ] = gProbeLiftZ;
  if (c.e.type == etArcBegin) {
    gJobState = 310;
    return;
  }
  if (c.e.type == etArcEnd) return;  // consumed by state 310
  if (c.e.x == -1 && c.e.y == -1 && c.e.z == -1) return;
  if (c.penUp) {
    r.awayFromPath = false;  // the pen-up move goes to a new path
  } else if (r.awayFromPath) {
    ReturnToPathPoint();
  }
  c.e.z = LimitZ(c.e.z);
  if (!c.penUp) SendFeedToCuttingTool();
  const TStreamElement& e = c.e;
  const int32_t dx = Saturate32(int64_t{e.x} - r.lastPos[0]);
  const int32_t dy = Saturate32(int64_t{e.y} - r.lastPos[1]);
  const int32_t dz = Saturate32(int64_t{e.z} - r.lastPos[kZ]);
  const int32_t du = Saturate32(int64_t{e.u} - r.lastPos[kU]);
  const bool xChanged = e.x != r.lastPos[0];
  if (c.penUp) {
    RapidMove(xChanged, dx, dy, dz, du);
  } else if (gHas4thAxis && e.type == etAxisMove && (dx != 0 || dy != 0 || du != 0)) {
    RotaryCut(xChanged, dx, dy, dz, du);
  } else if (gHas4thAxis && e.type == etAxisMove && dz != 0) {
    if (Param(param::GI) == 1) {
      SendZAtToolSpeed(dz, e.z);
    } else {
      SendLine("V%d,z%d\r", gActiveTool + 20, dz);
      r.fullMove = true;
    }
  } else if (xChanged || dy != 0 || dz != 0) {
    Cut(xChanged, dx, dy, dz);
  }
  r.lastPos[0] = e.x;
  r.lastPos[1] = e.y;
  r.lastPos[kZ] = e.z;
  r.lastPos[kU] = e.u;
  ++r.commandsSincePoll;
  r.moved = true;
}

void Arc() {
  TJobRunner& r = gRunner;
  const TStreamElement& arc = gDelivered;
  const int32_t row = gActiveTool + 20;
  if (arc.u != 0) {
    SendFeedToCuttingTool();
    if (arc.z == -1) {
      SendLine("K%d,x%d,y%d,p%d\r", row, arc.x, arc.y, arc.u);
    } else if (arc.x == -1) {
      SendLine("K%d,y%d,z%d,p%d\r", row, arc.y, arc.z, arc.u);
    } else {
      SendLine("K%d,x%d,z%d,p%d\r", row, arc.x, arc.z, arc.u);
    }
    r.fullMove = true;
    ++r.commandsSincePoll;
  }
  // The controller cuts the arc itself: its segments only move the last position.
  TStreamElement e{};
  for (;;) {
    if (!NextJobElement3D(e)) {
      EndOfCopy();
      return;
    }
    if (e.type == etArcEnd) break;
    r.lastPos[0] = Saturate32(int64_t{e.x} + gMacroOffset[0]);
    r.lastPos[1] = Saturate32(int64_t{e.y} + gMacroOffset[1]);
    r.lastPos[kZ] = Saturate32(int64_t{e.z} + gMacroOffset[kZ]);
    r.lastPos[kU] = Saturate32(int64_t{e.u} + gMacroOffset[kU]);
  }
  gJobState = 311;
}

}  // namespace

bool RunStreamDinState(int32_t state) {
  switch (state) {
    case jsStreamDin: ReadElement(); return true;
    case 301: TakeElement(); return true;
    case 302: {
      const TRunnerElement& c = Current();
      gJobState = 303;
      if (c.penUp && !c.previousPenUp && c.e.type != etNoAxes) RunMacroIfDefined(kBeforePenUpMacro);
      return true;
    }
    case 303:
      gJobState = 304;
      PenGoingUp(false, Current().e.type != etNoAxes);
      return true;
    case 304:
      gJobState = 305;
      BeforeToolChangeMacro();
      return true;
    case 305: DecideTool(kStreamDin); return true;
    case jsToolStateDin:
      gJobState = 307;
      ToolEventMacro();
      return true;
    case 307: OffsetOrToolOnly(); return true;
    case 308: ToolAndPen(); return true;
    case 309: Move(); return true;
    case 310: Arc(); return true;
    case 311: PaceStream(jsStreamDin); return true;
    default: return false;
  }
}
