// The stop on the loss of the link.
#include "core/link/link_loss.h"

#include "core/base/controller_status.h"
#include "core/base/error_messages.h"
#include "core/base/job_outputs.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/link/motion_stop.h"
#include "core/link/reply_parser.h"
#include "core/seams/job_control.h"
#include "core/seams/mode_control.h"

namespace {

uint32_t gHeldTickStops = 0;
// The hood's stop ran under the box that holds the tick now.
bool gHoodStoppedUnderBox = false;

constexpr int32_t kStandingProgramStates[] = {psIdle, psFileLoaded, psJoystickCalibrate, psTeachIn, psMachineType};

// Whether the state at `depth` (core/base/state_stack.h) may be moving.
bool MotionMayRunAt(int32_t depth) {
  const int32_t state = StateAtDepth(depth);
  if (state < 0 || StandingProgramState(state)) return false;
  if (state == psJob) return JobControl().MayMove(psJob);
  // A macro's own steps, and the motion of the state it serves (a tool
  // change's or a homing's move goes on while their macro runs).
  if (state == psMacro) return JobControl().MayMove(psMacro) || MotionMayRunAt(depth - 1);
  return ModeControl().MayMove(state);
}

bool JoystickJogOnStack() {
  for (int32_t depth = 0; depth <= gStateDepth; ++depth) {
    if (StateAtDepth(depth) == psJoystickMove) return true;
  }
  return false;
}

// The spindle and the coolant off wherever they are on: switched by hand
// (the manual panel, the signal test: gSpindleOn, gCoolantOn) or in the
// job's output byte (a job, its macros, a tool change's macros), with the
// dosing the job switches. Whatever the port still lets out, the program
// counts them off, so that nothing switches them on again by itself once
// the link is back; the connect switches 242 and 243 off as well.
void SwitchOutputsOff() {
  const uint32_t jobOutputs = JobControl().TakeStopOutputsOff();
  bool switched = false;
  for (int32_t code : kOutputsOffOnStop) {
    const bool byHand = (code == kSpindle && gSpindleOn) || (code == kCoolant && gCoolantOn);
    if (!byHand && (jobOutputs & (1u << (code - 1))) == 0) continue;
    SwitchOutputOffAtOnce(NamedOutput(code));
    switched = true;
  }
  gSpindleOn = gCoolantOn = 0;
  if (switched) ModeControl().ShowOutputsOff();
}

enum class TStopCause { LinkLost, Leaving };

// The one stop of the link's loss and of the program's end. A motion that
// may run (MotionMayRun) is stopped: a running job as a whole, also below
// its macro (which it cancels); the joystick's speed jog with the zero
// speeds; a macro of its own is cancelled. Leaving, the program will not be
// there to learn what its states left running: outside idle and a loaded
// file the halt goes out even where the tables say the machine stands (the
// zero speeds when a joystick jog is among the states). Then the outputs.
// True when a job stopped on the link's loss reports the loss itself.
bool StopWhatRuns(TStopCause cause) {
  bool jobReports = false;
  const int32_t owner = MotionOwnerDepth();
  if (owner >= 0 && MotionMayRunAt(owner)) {
    const int32_t state = StateAtDepth(owner);
    const int32_t served = StateAtDepth(owner - 1);
    if (state == psJob || (state == psMacro && served == psJob && MotionMayRunAt(owner - 1))) {
      if (cause == TStopCause::LinkLost) {
        JobControl().StopJobOnLinkLoss();
        jobReports = true;
      } else {
        JobControl().StopJobOnLeaving();
      }
    } else {
      // Leaving, a joystick jog below the state that moves (the homing it
      // pushed) gets its zero speeds too: nothing will be there to send them.
      const bool speedJog = state == psJoystickMove || (cause == TStopCause::Leaving && JoystickJogOnStack());
      StopWhateverMoves(speedJog ? TMotionStopLines::ZeroSpeeds : TMotionStopLines::Halt);
      // The mode under a macro ends its own wait; a macro of its own ends.
      if (state == psMacro && served != psToolChange && served != psHoming) JobControl().CancelMacro();
    }
  } else if (cause == TStopCause::Leaving && !ProgramAtRest()) {
    StopWhateverMoves(JoystickJogOnStack() ? TMotionStopLines::ZeroSpeeds : TMotionStopLines::Halt);
  }
  SwitchOutputsOff();
  return jobReports;
}

// The stop of what may move, under a box.
void StopMotionUnderBox() {
  const int32_t state = StateAtDepth(MotionOwnerDepth());
  StopWhateverMoves(state == psJoystickMove ? TMotionStopLines::ZeroSpeeds : TMotionStopLines::Halt);
}

}  // namespace

bool StandingProgramState(int32_t state) {
  for (int32_t standing : kStandingProgramStates) {
    if (state == standing) return true;
  }
  return false;
}

bool MotionMayRun() {
  const int32_t owner = MotionOwnerDepth();
  return owner >= 0 && MotionMayRunAt(owner);
}

bool StopOnLinkLoss() { return StopWhatRuns(TStopCause::LinkLost); }

void StopOnLeaving() { StopWhatRuns(TStopCause::Leaving); }

void StopUnderHeldTick() {
  gHoodStoppedUnderBox = false;
  if (!MotionMayRun()) return;
  StopMotionUnderBox();
  ++gHeldTickStops;
}

void WatchUnderHeldTick() {
  if (gHoodStoppedUnderBox || (!gHoodOpen && !HoodOpeningArrived())) return;
  gHoodStoppedUnderBox = true;
  if (MotionMayRun()) StopMotionUnderBox();
  SwitchOutputsOff();
}

uint32_t HeldTickStops() { return gHeldTickStops; }

bool TakeLinkOffline() {
  const bool jobReports = StopOnLinkLoss();
  GoOffline();
  return jobReports;
}

void ReportLinkBroken() {
  if (TakeLinkOffline()) return;
  ShowError(kLinkBrokenError, 0, nullptr);
}
