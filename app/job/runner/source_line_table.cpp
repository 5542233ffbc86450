// The source-line table and the walk over the element stream.
#include "job/runner/source_line_table.h"

#include <algorithm>

#include "core/base/job_outputs.h"
#include "core/base/param_table.h"
#include "core/link/controller_caps.h"
#include "core/params/units.h"
#include "job/load/job_stream.h"
#include "job/model/data_format.h"
#include "job/runner/job_runner.h"
#include "job/runner/job_terms.h"
#include "job/runner/runner_state.h"

namespace {


struct TSourceLines {
  int32_t line[kSourceLineTableSize] = {};
  int32_t recorded = 0;  // entries 1..recorded hold a line
  bool valid = false;    // false once a walk ran beyond the table
  bool walkEndKnown = false;
  int32_t walkEnd[4] = {};
};
TSourceLines gLines;

void Record(int32_t index, int32_t sourceLine) {
  if (index >= kSourceLineTableSize) {
    gLines.valid = false;
    return;
  }
  gLines.line[index] = sourceLine;
  gLines.recorded = std::max(gLines.recorded, index);
}

bool IsMove(int32_t type) { return type == etMoveXY || type == etAxisMove || type == etArcBegin || type == etArcEnd; }

void NoteWalkPosition(const TStreamElement& e) {
  if ((e.type != etMoveXY && e.type != etAxisMove) || (e.x == -1 && e.y == -1)) return;
  gLines.walkEndKnown = true;
  gLines.walkEnd[0] = e.x;
  gLines.walkEnd[1] = e.y;
  gLines.walkEnd[2] = e.z;
  gLines.walkEnd[3] = e.u;
}

int32_t LimitedSpeed(int32_t value, int32_t limitParam) {
  const int32_t speed = static_cast<int32_t>(SpeedFromDisplay(value));
  return std::min(speed, Param(limitParam));
}

// What spindle, speed and output elements leave behind at the resume point.
void TakeOverState(int32_t kind, const TStreamElement& e) {
  TJobRunner& r = gRunner;
  if (e.type == etSpindle && Param(param::DI) == 0) {
    const int64_t maxSpeed = Param(param::DREH) > 0 ? Param(param::DREH) : 1;
    r.spindleValue = static_cast<int32_t>(std::clamp<int64_t>(int64_t{e.x} * kMaxSpindleValue / maxSpeed, 0,
                                                              kMaxSpindleValue));
  } else if (e.type == etSpeeds && Param(param::GI) == 0) {
    if (kind == kWalkDin) {
      if (e.x > 0) r.feedSent = std::min(std::min(DinStreamFeed_um_per_s(e.x), Param(param::GMX)), Param(param::GMY));
      return;
    }
    const int32_t values[3] = {e.x, e.y, e.z};
    const int32_t limits[3] = {param::GMX, param::GMY, param::GMZ};
    for (int32_t axis = 0; axis < 3; ++axis) {
      if (values[axis] > 0) r.rapidSpeed[axis] = LimitedSpeed(values[axis], limits[axis]);
    }
    r.programSpeeds = true;
    r.feedSent = std::min(r.rapidSpeed[0], r.rapidSpeed[1]);
  } else if (e.type == etOutput && kind == kWalkDin && e.x >= -8 && e.x <= 8) {
    SetOutputBits(e.x, 0, false);
  }
}

// Multi-pass cutting as the 2-D stream does it: a path whose tool's pass
// count is not reached yet is walked again from its bookmark.
struct TPassWalk {
  int32_t pathTool = -1;
  int32_t passes = 0;
  bool previousPenUp = true;
  bool backAtStart = false;  // the move to the path's start counts as the path's tool

  // True when the walk goes back to the start of the path.
  bool Step(const TStreamElement& e) {
    // Without a change the stream cuts every path with the tool shown.
    const bool changes = Param(param::WW) != 0 && !(Param(param::WW) == 4 && !gToolChangerPresent);
    int32_t tool = changes ? ReduceTool(e.tool) : gDisplayedTool;
    if (tool < 1) tool = 1;
    if (backAtStart) {
      backAtStart = false;
      tool = pathTool;
    }
    if (tool != pathTool) {
      pathTool = tool;
      passes = 0;
      MarkJobElement(0);
    }
    const bool penUp = e.penUp != 0;
    if (!penUp && previousPenUp && passes == 0) MarkJobElement(1);
    if (penUp && !previousPenUp) {
      if (passes < Param(param::WPW1 + tool - 1)) {
        ++passes;
        MarkJobElement(2);
        previousPenUp = true;
        backAtStart = true;
        return true;
      }
      passes = 0;
    }
    previousPenUp = penUp;
    return false;
  }
};

int32_t CopyFactor() {
  const int32_t x = Param(param::NUANZX) > 1 ? Param(param::NUANZX) : 1;
  const int32_t y = Param(param::NUANZY) > 1 ? Param(param::NUANZY) : 1;
  return x * y;
}

}  // namespace

int32_t FindStartElement(int32_t target, int32_t kind, bool replay) {
  gLines.valid = true;
  gLines.walkEndKnown = false;
  if (target == -1) gLines.recorded = 0;
  RewindJob();
  MarkJobElement(0);
  if (kind == kWalkDin) {
    SetOutputBits(kKeepOnlyCollet, 0, false);
    ComputeStartPosition();
  }
  const int32_t format = Param(param::SP);
  const bool multiPass = kind == kWalk2D && (format == dfHpgl || format == dfDrill1 || format == dfDrill2);
  const bool wholeArcs = Param(param::RAENA) == 0 && Param(param::SCHNENA) == 0;
  TPassWalk passWalk;
  int32_t count = 0;
  TStreamElement e{};
  while (target == -1 || count < target) {
    if (!NextWalkElement(kind, e)) break;
    Record(++count, e.line);
    if (e.type == etArcBegin && wholeArcs) {
      // The controller counts an arc as one element.
      while (NextWalkElement(kind, e) && e.type != etArcEnd) NoteWalkPosition(e);
      if (e.type != etArcEnd) break;
    }
    NoteWalkPosition(e);
    if (kind == kWalk2D || replay) TakeOverState(kind, e);
    if (multiPass && IsMove(e.type)) passWalk.Step(e);
  }
  if (target != -1) return count * CopyFactor();

  gRunner.copyElements = count;
  // Every further copy repeats the lines of the first, as far as the table reaches.
  const int32_t copies = CopyFactor();
  for (int32_t copy = 1; copy < copies && count > 0; ++copy) {
    for (int32_t i = 1; i <= count && int64_t{copy} * count + i < kSourceLineTableSize; ++i) {
      gLines.line[copy * count + i] = gLines.line[i];
      gLines.recorded = copy * count + i;
    }
  }
  return count * copies;
}

int32_t GetElementSourceLine(int32_t element) {
  if (!gLines.valid || element < 1 || element >= kSourceLineTableSize || element > gLines.recorded) return 1;
  return gLines.line[element];
}

int32_t FindElementAfterLine(int32_t line, bool exact) {
  const int32_t last = std::min(gLines.recorded, kSourceLineTableSize - 1);
  for (int32_t i = 1; i <= last; ++i) {
    if (exact ? gLines.line[i] == line : gLines.line[i] > line) return i;
  }
  return 0;
}

bool WalkEndPosition(int32_t position[4]) {
  if (!gLines.walkEndKnown) return false;
  std::copy(gLines.walkEnd, gLines.walkEnd + 4, position);
  return true;
}

void ResetSourceLineTable() {
  gLines.recorded = 0;
  gLines.valid = false;
  gLines.walkEndKnown = false;
}

bool NextWalkElement(int32_t kind, TStreamElement& e) {
  return kind == kWalkDin ? NextJobElement3D(e) : NextJobElement(e);
}
