// The 2.5-D/3-D element stream of the MultiCAM formats, states 200 to 211:
// elements with Z, the job's own Z coordinates lift and lower the tool.
#include <algorithm>
#include <cstdlib>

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
#include "job/runner/runner_state.h"
#include "job/runner/send_and_wait.h"
#include "job/runner/shared_steps.h"
#include "job/runner/stream_3d_steps.h"
#include "job/runner/stream_tool_decision.h"

namespace {

constexpr int32_t kMaxDwell_ms = 30000;
constexpr int32_t kToolRapidGroup = 1;  // the WV/WBD group of the tool speeds
constexpr int32_t kZ = 2;

TRunnerElement& Current() { return gRunner.current; }

void TakeSpeeds(const TStreamElement& e) {
  TJobRunner& r = gRunner;
  if (Param(param::GI) != 0) {
    const int32_t speed = ToolParam(param::WV1, gDisplayedTool > 0 ? gDisplayedTool : 1);
    r.rapidSpeed[0] = r.rapidSpeed[1] = r.rapidSpeed[2] = speed;
    return;
  }
  const int32_t values[3] = {e.x, e.y, e.z};
  const int32_t limits[3] = {param::GMX, param::GMY, param::GMZ};
  for (int32_t axis = 0; axis < 3; ++axis) {
    const int32_t speed = std::min(static_cast<int32_t>(SpeedFromDisplay(values[axis])), Param(limits[axis]));
    if (speed > 0) r.rapidSpeed[axis] = speed;
  }
  r.programSpeeds = true;
  gResendToolSpeeds[kToolRapidGroup] = 1;
}

void ReadElement() {
  TStreamElement e{};
  if (!NextJobElement(e)) {
    EndOfStream(jsStream3D);
    return;
  }
  TakeStreamElement(e);
  MarkSentElement();
  gJobState = jsStream3D;
  switch (e.type) {
    case etSpeeds: TakeSpeeds(e); return;
    case etSpindle: SendSpindleElement(e.x); return;
    case etDispenseOff: SetOutputBits(-kDosing, 0, true); return;
    case etWaitInput: SendWaitInputElement(e.x); return;
    case etDwell: SendDwellElement(e.x, kMaxDwell_ms); return;
    case etOutput:
      if (ControllerHasOutputLines()) SendOutputLine(e.x < 1 ? -e.x : e.x, e.x >= 1);
      return;
    default:
      gJobState = 202;
      return;
  }
}

// State 205: as the 2-D tool decision, but a wait mode (WW 3) does not wait,
// the spindle follows the tool only with DI, and passes and bookmark stay.
void LastPosition(int32_t x, int32_t y, int32_t z) {
  TJobRunner& r = gRunner;
  r.lastPos[0] = x;
  r.lastPos[1] = y;
  r.lastPos[kZ] = z;
}

// A move that lowers the tool from above the work surface: first a rapid
// down to the surface (or to the target when that is higher).
void LowerToSurface(int32_t z) {
  TJobRunner& r = gRunner;
  const int32_t surface = CorrectZForJobTool(Saturate32(int64_t{Param(param::UZ)} + gMacroOffset[kZ]));
  const int32_t lastZ = r.lastPos[kZ];
  if (lastZ < z && lastZ < surface) {
    if (z < surface) {
      SendLine("V3,Z%d\r", z);
      r.lastPos[kZ] = z;
    } else {
      SendLine("V3,Z%d\r", LimitZ(surface));
      r.lastPos[kZ] = surface;
    }
    r.feedSent = 0;
    r.fullMove = true;  // the next working move names its row and sends its feed again
  }
}

void ZOnlyMove(int32_t z) {
  TJobRunner& r = gRunner;
  if (Current().penUp) {
    SendLine("V3,Z%d\r", CorrectZForJobTool(z));
  } else {
    if (SetRapidFeed(r.rapidSpeed[kZ])) r.feedSent = r.rapidSpeed[kZ];
    SendLine("V41,Z%d\r", CorrectZForJobTool(z));
  }
  // Another row than the tool's: a cut after it names its own.
  r.fullMove = true;
  ++r.commandsSincePoll;
  r.lastPos[kZ] = z;
}

void RapidMove(int32_t dx, int32_t dy, int32_t dz, int32_t z) {
  TJobRunner& r = gRunner;
  const TRunnerElement& c = r.current;
  const bool withZ = c.e.type == etAxisMove;
  const int32_t f = LimitVectorFeed(dx, dy, withZ ? dz : 0, Param(param::GMX), Param(param::GMY), Param(param::GMZ),
                                    Param(param::GEX), Param(param::GEY), Param(param::GEZ));
  // A move of no length has no speed of its own to send.
  const bool moves = dx != 0 || dy != 0 || (withZ && dz != 0);
  if (moves && SetRapidFeed(f)) r.feedSent = f;
  if (withZ) {
    SendLine("V41,X%d,Y%d,Z%d\r", c.e.x, c.e.y, CorrectZForJobTool(z));
  } else {
    SendLine("V41,X%d,Y%d\r", c.e.x, c.e.y);
  }
}

void CutMove(int32_t dx, int32_t dy, int32_t dz) {
  TJobRunner& r = gRunner;
  const TRunnerElement& c = r.current;
  const int32_t row = gActiveTool + 20;
  const int32_t feed = ToolParam(param::WV1, gActiveTool);
  const int32_t f = LimitVectorFeed(dx, dy, dz, r.rapidSpeed[0], r.rapidSpeed[1], r.rapidSpeed[kZ], feed, feed, feed);
  const bool withZ = c.e.type == etAxisMove && dz != 0;
  if (!WorkingRowHolds(gActiveTool, f) || r.fullMove) {
    SendWorkingFeed(gActiveTool, f);
    r.feedSent = f;
    if (withZ) {
      SendLine("V%d,x%d,y%d,z%d\r", row, dx, dy, dz);
    } else {
      SendLine("V%d,x%d,y%d\r", row, dx, dy);
    }
  } else if (withZ) {
    SendLine("x%d,y%d,z%d\r", dx, dy, dz);
  } else {
    SendLine("x%d,y%d\r", dx, dy);
  }
  r.fullMove = false;
}

void Move() {
  TJobRunner& r = gRunner;
  TRunnerElement& c = r.current;
  gJobState = 211;
  TakeZNote();
  const int32_t type = c.e.type;
  const bool arc = type == etArcBegin || type == etArcEnd;
  if (c.penUp && c.HasTarget()) {
    r.awayFromPath = false;  // the pen-up move goes to a new path
  } else if (c.HasTarget() && !arc) {
    ReturnToPathStart();
  }
  const int32_t dxy[2] = {Saturate32(int64_t{c.e.x} - r.lastPos[0]), Saturate32(int64_t{c.e.y} - r.lastPos[1])};
  if (gRotaryEngraving && Param(param::RAENA) != 0 && !arc) {
    RotaryEngravingMove(dxy[0], dxy[1]);
    return;
  }
  if (type == etArcBegin) {
    gJobState = 210;
    return;
  }
  if (type == etArcEnd) return;  // consumed by state 210
  LowerToSurface(c.e.z);
  const int32_t z = LimitZ(c.e.z);
  if (!c.HasTarget()) {
    ZOnlyMove(z);
    return;
  }
  const int32_t dz = Saturate32(int64_t{z} - r.lastPos[kZ]);
  if (c.penUp) {
    RapidMove(dxy[0], dxy[1], dz, z);
  } else if (dxy[0] != 0 || dxy[1] != 0 || dz != 0) {
    CutMove(dxy[0], dxy[1], dz);
  } else {
    return;
  }
  LastPosition(c.e.x, c.e.y, z);
  ++r.commandsSincePoll;
  r.moved = true;
}

// An arc runs at the rapid speeds X and Y the program stated (the smaller).
// A program that states none cuts its arcs at the tool's feed, as its
// straight cuts, never at the machine's rapid speeds that stand in for them.
int32_t ArcFeed() {
  const TJobRunner& r = gRunner;
  const int32_t stated = std::min(r.rapidSpeed[0], r.rapidSpeed[1]);
  const int32_t toolFeed = ToolParam(param::WV1, gActiveTool);
  if (r.programSpeeds || toolFeed <= 0) return stated;
  return std::min(stated, toolFeed);
}

void Arc() {
  TJobRunner& r = gRunner;
  const TRunnerElement& c = r.current;
  const int32_t row = gActiveTool + 20;
  const int32_t f = ArcFeed();
  if (SetWorkingFeed(gActiveTool, f)) r.feedSent = f;
  SendLine("K%d,x%d,y%d,p%d\r", row, c.arcX, c.arcY, c.arcAngle);
  SkipArcSegments(jsStream3D, 211);
}

}  // namespace

bool RunStream3DState(int32_t state) {
  switch (state) {
    case jsStream3D: ReadElement(); return true;
    case 202: {
      const TRunnerElement& c = Current();
      gJobState = 203;
      if (c.penUp && !c.previousPenUp) RunMacroIfDefined(kBeforePenUpMacro);
      return true;
    }
    case 203:
      gJobState = 204;
      PenGoingUp(true, true);
      return true;
    case 204:
      gJobState = 205;
      BeforeToolChangeMacro();
      return true;
    case 205: DecideTool(kStream3D); return true;
    case jsToolState3D:
      gJobState = 207;
      ToolEventMacro();
      return true;
    case 207:
      gJobState = 208;
      AddMacroOffset();
      return true;
    case 208:
      gJobState = 209;
      ShowElementTool();
      PenGoingDown(true);
      return true;
    case 209: Move(); return true;
    case 210: Arc(); return true;
    case 211: PaceStream(jsStream3D); return true;
    default: return false;
  }
}
