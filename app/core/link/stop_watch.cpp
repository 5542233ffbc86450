// The watch over a stop.
#include "core/link/stop_watch.h"

#include "core/base/controller_status.h"
#include "core/base/ms_clock.h"
#include "core/base/param_table.h"
#include "core/link/line_kinds.h"
#include "core/link/link_loss.h"

namespace {

constexpr int32_t kAxes = 4;

struct TStopWatch {
  bool running = false;
  int32_t since_ms = 0;  // the first stop not yet confirmed left
  // The controller reported motion more than TOB after the stop.
  bool overdue = false;
  // The last position reply of each axis more than TOB after the stop.
  bool positionKnown[kAxes] = {};
  int32_t position[kAxes] = {};
};

TStopWatch gWatch;
uint32_t gStopsGivenUp = 0;

bool IsHalt(std::string_view line, TLineKind kind) {
  return kind == TLineKind::Stop && line.size() >= 2 && (line[1] == 'B' || line[1] == 'S');
}

bool StartsMove(std::string_view line, TLineKind kind) {
  return (kind == TLineKind::Motion || kind == TLineKind::Homing) && !line.starts_with('@');
}

bool BeyondLimit() { return MsSince(gWatch.since_ms) > Param(param::TOB); }

void EndWatch() { gWatch = TStopWatch{}; }

}  // namespace

void WatchSentLine(std::string_view line, bool sent) {
  if (!sent) return;
  ForEachLine(line, [](std::string_view one) {
    const TLineKind kind = ClassifyLine(one).kind;
    if (IsHalt(one, kind)) WatchStop();
    if (StartsMove(one, kind)) EndWatch();
  });
}

void WatchStop() {
  if (gWatch.running || gOffline) return;
  gWatch.running = true;
  gWatch.since_ms = gMsClock;
}

void TakeStatusReport(bool moving) {
  if (!gWatch.running) return;
  if (!moving) {
    EndWatch();
  } else if (BeyondLimit()) {
    gWatch.overdue = true;
  }
}

void TakePositionReport(int32_t axis, int32_t position) {
  if (!gWatch.running || axis < 0 || axis >= kAxes || !BeyondLimit()) return;
  if (gWatch.positionKnown[axis] && gWatch.position[axis] != position) gWatch.overdue = true;
  gWatch.positionKnown[axis] = true;
  gWatch.position[axis] = position;
}

bool StopUnconfirmed() { return gWatch.running; }

bool SuperviseStop() {
  if (!gWatch.overdue) return false;
  EndWatch();
  ++gStopsGivenUp;
  gMachineReferenced = 0;
  // A stop no state waits for any more (one whose state ended at once, the
  // connect's own) leaves the link as it is: a connect given up would only
  // start again.
  if (!MotionMayRun()) {
    SwitchEveryOutputOff();
    return false;
  }
  ReportLinkBroken();
  return true;
}

void GiveUpStop(TMotionStopLines lines) {
  StopWhateverMoves(lines);
  SwitchEveryOutputOff();
  gMachineReferenced = 0;
  EndWatch();
  ++gStopsGivenUp;
}

uint32_t StopsGivenUp() { return gStopsGivenUp; }

void ForgetStop() { EndWatch(); }
