// SpecialStep: the frame of psSpecial: the dispatch of a request, the end,
// what a controller error does after every step, the watchdog and the
// companion that shows the test windows.
#include <cstring>

#include "core/base/controller_status.h"
#include "core/base/state_stack.h"
#include "core/link/key_queue.h"
#include "core/link/reply_parser.h"
#include "core/seams/mode_control.h"
#include "modes/special/special.h"
#include "modes/special/special_steps.h"
#include "modes/special/special_windows.h"

int32_t gSpecialStep = 0;

namespace {

// 55 lines and the empty slot that ends them.
constexpr int32_t kLineSlots = 56;
char gLines[kLineSlots][kModeLineSize] = {};
int32_t gLineIndex = 0;

TSpecialRun gRun;
// Where no test move runs: the status information and the end, the signal
// test, the motor test's set-up before its first move and its way back to
// the operator after the last. Between its moves the motor test counts as
// moving (the next move follows the pause); the pin test sets pins.
constexpr TSubStepRange kStanding[] = {{0, kSpecialEnd}, {29, 45}, {kMotorTestFirst, 64}, {70, kMotorTestEnd}};
constexpr TStandstillWait kWaits[] = {kMoveWait};
TModeSteps gSteps(gSpecialStep, kSpecialEnd, kStanding, TMotionStopLines::Halt, kWaits);
TLineList gLineList(gLines, gLineIndex);

enum TSpecialRequest : int32_t { srStatus = 1, srSignalTest = 2, srMotorTest = 3, srPinTest = 4 };

void Dispatch() {
  gSteps.Watchdog(0);
  if (gOffline) {
    gSteps.GoTo(kSpecialEnd);
    return;
  }
  switch (gSpecialRequest) {
    case srStatus: gSteps.GoTo(1); return;
    case srSignalTest: gSteps.GoTo(29); return;
    case srMotorTest: gSteps.GoTo(kMotorTestFirst); return;
    case srPinTest: gSteps.GoTo(kPinTestFirst); return;
    default: gSteps.GoTo(kSpecialEnd); return;
  }
}

// Every way out passes here, so a window the request left behind goes too.
void End() {
  while (KeyAvailable()) NextKey();
  if (gRun.statusWindowMade) SpecialWindows().FreeStatusWindow();
  gRun.statusWindowMade = false;
  gRun.showSignalTest = gRun.showMotorTest = 0;
  if (gSpecialRequest == srSignalTest) SpecialWindows().CloseSignalTest();
  if (gSpecialRequest == srMotorTest) SpecialWindows().CloseMotorTest();
  RestoreMotorTestValuesLater();
  gSpecialStep = 0;
  StateStackOp(soPop);
}

void RunSubStep(int32_t subStep) {
  if (subStep == 0) {
    Dispatch();
  } else if (subStep == kSpecialEnd) {
    End();
  } else if (subStep < kSpecialEnd) {
    RunStatusStep(subStep);
  } else if (subStep < kMotorTestFirst) {
    RunSignalTestStep(subStep);
  } else if (subStep < kPinTestFirst) {
    RunMotorTestStep(subStep);
  } else {
    RunPinTestStep(subStep);
  }
}

void TakeControllerError() {
  const int32_t error = gControllerError;
  const int32_t subStep = gSpecialStep;
  if (subStep > 0 && subStep < kSpecialEnd) {
    EndStatusOnError();
  } else if (subStep > kSpecialEnd && subStep < kMotorTestFirst) {
    EndSignalTestOnError();
  } else if (subStep >= kMotorTestFirst && subStep < kPinTestFirst) {
    EndMotorTestOnError(error);
  } else if (subStep >= kPinTestFirst) {
    EndPinTestOnError(error);
  }
  gControllerError = 0;
}

}  // namespace

TSpecialRun& SpecialRun() { return gRun; }
TModeSteps& SpecialSteps() { return gSteps; }
TLineList& SpecialLines() { return gLineList; }

std::string SpecialReply() {
  const char* reply = LastReply();
  return std::string(reply, std::strcspn(reply, "\r"));
}

void SpecialStep() {
  RunSubStep(gSpecialStep);
  if (gControllerError != 0) TakeControllerError();
  ShowSignalTestCollet();
}

void SpecialWatchdog(int32_t timeout_ms) { gSteps.Watchdog(timeout_ms); }

void ShowSpecialForms() {
  if (gRun.showSignalTest && gControllerError == 0) {
    gRun.showSignalTest = 0;
    SpecialWindows().ShowSignalTest();
  }
  if (gRun.showMotorTest && gControllerError == 0) {
    gRun.showMotorTest = 0;
    SpecialWindows().ShowMotorTest();
  }
}

void ResetSpecial() {
  gSpecialStep = 0;
  gLineList.Clear();
  gSteps.Reset();
  gRun = TSpecialRun{};
  ResetSignalTest();
  ResetMotorTest();
  ResetPinTest();
}
