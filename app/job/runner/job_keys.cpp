// What the operator does to a running job: the stop request, the controller
// keypad, the override requests (states 700, 701) and the program pause
// (states 740 to 744).
#include "core/base/controller_status.h"
#include "core/base/ms_clock.h"
#include "core/base/state_requests.h"
#include "core/link/controller_caps.h"
#include "core/link/key_queue.h"
#include "core/params/key_files.h"
#include "core/params/key_modifiers.h"
#include "core/params/registry_settings.h"
#include "core/seams/ui_texts.h"
#include "job/runner/job_runner.h"
#include "job/runner/job_windows.h"
#include "job/runner/macros/macro_executor.h"
#include "platform/message_box.h"
#include "job/runner/runner_state.h"
#include "job/runner/send_and_wait.h"
#include "job/runner/job_terms.h"
#include "job/runner/shared_steps.h"
#include "job/runner/job_states.h"
#include "core/base/param_table.h"

namespace {

constexpr int32_t kPauseWait_ms = 150;
constexpr int32_t kZCorrectionEvery_ms = 50;

int32_t OverrideReturnState(int32_t selector) {
  static constexpr int32_t kReturnStates[] = {0, 50, 47, jsStartChoice, jsBufferFull, 401, 408, 651, 660, 664, 740,
                                              jsStandstill};
  if (selector >= 1 && selector <= 11) return kReturnStates[selector];
  return StreamState();
}

// States in which the spindle holds the tool shown, not the element's: the
// controller runs down the last lines (47..52), a resume's change is about
// to be chosen (81), the manual change is decided, the machine goes to it
// and the message waits (400..406), the machine comes to a stand before new
// values (760..763). From 407 on the operator has put the new tool in. An
// override request stands for the state it returns to.
bool SpindleHoldsShownTool(int32_t state) {
  if (state == jsOverride || state == 701) state = OverrideReturnState(gRunner.overrideReturn);
  return (state >= 47 && state <= 52) || state == jsResumeToolChange || (state >= jsManualChange && state <= 406) ||
         (state >= jsStandstill && state <= 763);
}

// With the tool changer, the tool the spindle holds at a stop, by the state
// of the change: none from the old tool's put-away until the new one is
// taken up (656..661), the new one after that (662, 663); elsewhere the tool
// shown. An override request stands for the state it returns to. While a
// collet macro runs, the macro executor keeps the tool shown itself.
int32_t ChangerSpindleTool(int32_t state) {
  if (state == jsOverride || state == 701) state = OverrideReturnState(gRunner.overrideReturn);
  if (gMacroNumber != 0) return gDisplayedTool;
  if (state >= 656 && state <= 661) return 0;
  if (state == 662 || state == 663) return gActiveTool;
  return gDisplayedTool;
}

// A Stop while the job's stop is under way: asked for again while its wait
// for standstill runs, it gives the wait up; the error sequence (about to
// send its stop, or about to show its error once the machine stood), a
// stop given up and a job the link's loss stopped take no further one, so
// that the error is not lost. True when the Stop is taken so.
bool StopUnderWay() {
  if (JobStopWaits()) {
    GiveUpJobStop();
    return true;
  }
  const bool errorSequence = InControllerErrorSequence(gJobState);
  if (!errorSequence && gJobState != jsStopGivenUp && gJobState != jsLinkLost) return false;
  gJobStopFlag = true;
  return true;
}

void StopByKey() {
  if (StopUnderWay()) return;
  if (gJobState == 403) JobWindows().CloseToolChangeMessage();
  // As the Stop button: the tool the spindle holds is the one the next job
  // and the resume take the length of (a tool change may be half done).
  ShowToolInSpindle(gJobState);
  gJobState = jsStop;
  gJobStopFlag = true;
  CancelMacro();
}

void JobKey(int32_t code) {
  TJobRunner& r = gRunner;
  if (KeyBound(ksStop, code) || KeyBound(ksEsc, code)) {
    StopByKey();
  } else if (KeyBound(ksSpindleSpeedOvrPlus, code)) {
    gJobOverrideStep = 2;
  } else if (KeyBound(ksSpindleSpeedOvrMinus, code)) {
    gJobOverrideStep = -2;
  } else if (KeyBound(ksFeedRateOvrXYPlus, code)) {
    gJobOverrideStep = 1;
  } else if (KeyBound(ksFeedRateOvrXYMinus, code)) {
    gJobOverrideStep = -1;
  } else if (KeyBound(ksFeedRateOvrZPlus, code)) {
    r.zDirection = -1;
  } else if (KeyBound(ksFeedRateOvrZPlus, code - kKeyReleaseOffset)) {
    r.zDirection = 0;
  } else if (KeyBound(ksFeedRateOvrZMinus, code)) {
    r.zDirection = 1;
  } else if (KeyBound(ksFeedRateOvrZMinus, code - kKeyReleaseOffset)) {
    r.zDirection = 0;
  } else if (KeyBound(ksMolette, code) && gJobState == 403) {
    gJobState = 404;
  } else if (KeyBound(ksQuit, code) && gJobState == 403) {
    JobWindows().CloseToolChangeMessage();
  }
}

void ReturnFromOverride() {
  gJobState = OverrideReturnState(gRunner.overrideReturn);
  gRunner.overrideReturn = 0;
  gJobOverrideStep = 0;
}

void SendOverride() {
  gReplyArrived = 0;
  const std::string line = OverrideRequestLine(gJobOverrideStep);
  if (line.empty()) {
    ReturnFromOverride();  // nothing sent, so no reply to wait for
    return;
  }
  SendAwaited(line.c_str());
  gRunner.lastPollTime_ms = gMsClock;
  gJobState = 701;
}

void Pause() {
  if (!ReplyArrived()) return;
  if (gMachineMoving) {
    StartWait();
    gJobState = 742;
    return;
  }
  // The machine stands: the question waits in a state that counts as
  // standing, so that nothing is stopped while it holds the tick.
  gJobState = jsPauseQuestion;
  platform::MessageBoxRequest box;
  box.caption = UiText(5, 4);
  box.text = UiText(6, 70);
  box.icon = platform::MbIcon::Information;
  box.buttons = platform::MbButtons::OkCancel;
  box.taskModal = true;
  const bool goOn = platform::ShowMessageBox(box) == platform::MbResult::Ok;
  if (gOffline) {
    // The link was lost under the question (its stop switched the outputs
    // off there): whatever the answer, nothing more goes out to a controller
    // that may come back; the job ends reporting the loss.
    gJobState = jsLinkLost;
    return;
  }
  if (!goOn) {
    CancelJob();  // a stop: the job ends with its resume point and does not repeat
  }
}

}  // namespace

void ShowToolInSpindle(int32_t state) {
  // The tool shown is the one whose length the next job and the resume take.
  const int32_t spindleTool = ChangerWorks()                    ? ChangerSpindleTool(state)
                              : SpindleHoldsShownTool(state) ? gDisplayedTool
                                                             : gActiveTool;
  if (spindleTool == gDisplayedTool) return;
  gDisplayedTool = spindleTool;
  ShowStatusTool(gDisplayedTool);
  // With the collet clamped the connect takes the last tool kept for the
  // one the spindle holds.
  WriteSetting(setting::LastTool, spindleTool, 0, nullptr);
}

void CancelJob() {
  TJobRunner& r = gRunner;
  const int32_t state = gJobState;
  if (state == 403) return;  // the tool-change message is open
  if (StopUnderWay()) return;
  gJobStopFlag = true;
  if (state == jsOfflineStep) {
    r.offlineCounter = 101;
    return;
  }
  if (state == jsStartChoice && gJobResumeElement != 0) {
    EndJob();  // the resume question: nothing has been sent yet
    return;
  }
  ShowToolInSpindle(state);
  gJobState = jsStop;
  JobNote("Cancel job");
  Stopwatch(2);
  CancelMacro();
}

void HandleJobKeys() {
  TJobRunner& r = gRunner;
  if (!KeyAvailable()) return;
  const int32_t key = NextKey();
  if (key == 0) return;
  const int32_t code = TakeModifiedKey(key, r.keyModifiers);
  switch (code) {
    case 553:
    case 809: CancelJob(); break;
    case 555: r.zDirection = 1; break;
    case 556: r.zDirection = -1; break;
    case 811:
    case 812: r.zDirection = 0; break;
    default: break;
  }
  if (gJobState == jsStartChoice && gJobResumeElement != 0) {
    if (KeyBound(ksStart, code)) {
      gJobResumeChoice = 2;
    } else if (KeyBound(ksStop, code)) {
      gJobResumeChoice = 3;
    } else if (code < kKeyReleaseOffset) {
      CancelJob();
    }
    return;
  }
  JobKey(code);
}

bool RunOverrideState(int32_t state) {
  switch (state) {
    case jsOverride:
      SendOverride();
      return true;
    case 701:
      // Waits for the reply like every other state, so a lost reply cannot hang the job.
      if (ReplyArrived()) {
        ReturnFromOverride();
      } else if (gJobState != 701) {
        // The watchdog gave up on the reply: the step was sent once and
        // must not be sent again from the pacing.
        gJobOverrideStep = 0;
        gRunner.overrideReturn = 0;
      }
      return true;
    case 740:
      if (WaitedLongerThan(kPauseWait_ms)) {
        SendAwaited("@X\r");
        gJobState = 741;
      }
      OverrideCheck(10);
      return true;
    case 741: Pause(); return true;
    case 742:
      if (WaitedLongerThan(kPauseWait_ms)) {
        SendAwaited("@N\r");
        gJobState = 743;
      }
      OverrideCheck(10);
      return true;
    case 743:
      if (ReplyArrived()) {
        ShowProgress();
        StartWait();
        gJobState = 740;
      }
      return true;
    case jsPauseQuestion:
      gJobState = 301;
      return true;
    default: return false;
  }
}

void StepZCorrection() {
  TJobRunner& r = gRunner;
  const bool active = r.zDirection != 0 || (r.zDirectionHandled != 0 && Param(param::OLZKORR) != 0);
  if (!active || MsSince(r.zStepTime_ms) <= kZCorrectionEvery_ms) return;
  r.zDirectionHandled = r.zDirection;
  gJobOverrideStep = r.zDirection == 0 ? 10 : (r.zDirection > 0 ? 3 : -3);
  r.zStepTime_ms = gMsClock;
}
