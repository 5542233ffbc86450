// The key timer.
#include "ui/commands/key_timer.h"

#include <cstdint>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/base/state_requests.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "core/link/key_queue.h"
#include "core/params/key_files.h"
#include "core/program/hood_interlock.h"
#include "core/seams/mode_control.h"
#include "job/load/job_loader.h"
#include "job/runner/job_runner.h"
#include "ui/dialogs/question_window.h"

namespace {

constexpr int32_t kKeyRelease = 128;
constexpr int32_t kAltAdds = 1000;
constexpr int32_t kShiftAdds = 2000;
constexpr int32_t kReferenceSensor = 550;
constexpr int32_t kStartSensor = 551;
constexpr int32_t kStartSignal = 552;
constexpr int32_t kStartSignal2 = 554;
constexpr int32_t kColletOutput = 30;

// What a code asks for in idle or with a job loaded. Codes above 300 are
// signals of the controller's inputs, never modified.
enum class TKeyAction { None, Jog, ShiftDown, ShiftUp, AltUp, Start, Reference };

bool Bound(int32_t slot, int32_t code) { return gKeyBindings[slot] != 0 && gKeyBindings[slot] == code; }

// The slots that start manual jogging: alt, the moves and sets of slots 4 to
// 25, the park slots 27 to 30, 39 to 61 and moveparkxyz.
bool IsJogSlotCode(int32_t code) {
  if (Bound(ksAlt, code) || Bound(ksMoveParkXYZ, code)) return true;
  const auto inSlots = [code](int32_t first, int32_t last) {
    for (int32_t slot = first; slot <= last; ++slot) {
      if (Bound(slot, code)) return true;
    }
    return false;
  };
  return inSlots(ksMoveXPlus, ksMove0XY) || inSlots(ksSetParkXY, ksMoveParkZ) || inSlots(ksSet0X, ksMove04);
}

int32_t WithModifiers(int32_t code) {
  if (code <= 0 || code >= kKeyRelease) return code;
  return code + (gAltHeld ? kAltAdds : 0) + (gShiftHeld ? kShiftAdds : 0);
}

TKeyAction ActionOf(int32_t code) {
  if (code == kReferenceSensor && Param(param::SENSREF) != 0) return TKeyAction::Reference;
  if (code == kStartSensor && Param(param::SENSAUTO) != 0) return TKeyAction::Start;
  if (code == kStartSignal || code == kStartSignal2) return TKeyAction::Start;
  if (IsJogSlotCode(code)) return TKeyAction::Jog;
  if (Bound(ksShift, code)) return TKeyAction::ShiftDown;
  if (gKeyBindings[ksShift] != 0 && code == gKeyBindings[ksShift] + kKeyRelease) return TKeyAction::ShiftUp;
  if (gKeyBindings[ksAlt] != 0 && code == gKeyBindings[ksAlt] + kKeyRelease) return TKeyAction::AltUp;
  if (Bound(ksStart, code)) return TKeyAction::Start;
  if (Bound(ksReference, code)) return TKeyAction::Reference;
  return TKeyAction::None;
}

// Jogging: a referenced machine takes the key itself; otherwise it is homed
// first (with reference switches and the hood closed: with it open the manual
// mode jogs unreferenced, slowly) and the key is dropped.
void Jog(int32_t key) {
  if (!PushState(psManual)) return;
  if (gMachineReferenced) {
    UngetKey(key);
  } else if (HoodAllows() && gHasReferenceSwitches) {
    StateStackOp(soPush, psHoming);
  }
  if (gHomingCompleted) gSoftLimitsActive = static_cast<uint8_t>(Param(param::MBC) != 0);
}

// The start key with a job loaded: a changed file is reloaded first; homing
// runs first on a machine that is not referenced. With the hood open the job
// (or its homing) is refused at its start.
void StartJob() {
  if (gProgramState != psFileLoaded) return;
  CheckFileAge();
  if (!PushState(psJob)) return;
  gJobCopies = Param(param::PRGW);
  if (!gMachineReferenced && gHasReferenceSwitches) StateStackOp(soPush, psHoming);
}

// Without reference switches a reference key that is also the collet key
// switches the collet; with the hood open neither happens.
void Reference() {
  if (HoodRefuses()) return;
  if (gHasReferenceSwitches) {
    StateStackOp(soPush, psHoming);
  } else if (Bound(ksMolette, gKeyBindings[ksReference]) && PushState(psCommand)) {
    gCommandNumber = kColletOutput;
  }
}

void IdleKey() {
  const int32_t key = NextKey();
  if (key == 0) return;
  const int32_t code = WithModifiers(key);
  switch (ActionOf(code)) {
    case TKeyAction::Jog: Jog(key); break;
    case TKeyAction::ShiftDown: gShiftHeld = 1; break;
    case TKeyAction::ShiftUp: gShiftHeld = 0; break;
    case TKeyAction::AltUp: gAltHeld = 0; break;
    case TKeyAction::Start: StartJob(); break;
    case TKeyAction::Reference: Reference(); break;
    case TKeyAction::None: break;
  }
}

void AnswerQuestion() {
  const int32_t code = WithModifiers(NextKey());
  if (code == 0) return;
  AnswerOpenQuestion(Bound(ksStart, code) ? kAnswerOk : Bound(ksStop, code) ? kAnswerNo : kAnswerCancel);
}

bool JobRuns(int32_t state) { return state == psJob || (state == psMacro && StateStackOp(soPeek) == psJob); }

// The controller's start signals (the start sensor's only where it starts).
bool IsStartSignal(int32_t code) {
  return code == kStartSignal || code == kStartSignal2 || (code == kStartSensor && Param(param::SENSAUTO) != 0);
}

// A start signal given while a state acts and reads no keys is no request
// for later: kept, it started the job by itself once that state had ended,
// seconds after it was given.
void DropStartSignals() { DropKeys(IsStartSignal); }

}  // namespace

void KeyTimerTimer() {
  const int32_t state = gProgramState;
  const bool idle = ProgramAtRest();
  if (!gKeypadActive) {
    if (JobRuns(state)) {
      HandleJobKeys();
    } else if (idle) {
      const int32_t code = NextKey();
      if (code == kStartSignal || code == kStartSignal2 || Bound(ksStart, code)) StartJob();
    } else {
      DropStartSignals();
    }
    return;
  }
  if (state == psManual) {
    ModeControl().ManualKeys();
  } else if (state == psHoming) {
    ModeControl().HomingKeys();
  } else if (state == psPositionMove) {
    ModeControl().PositionMoveKeys();
  } else if (JobRuns(state)) {
    HandleJobKeys();
  } else if (state == psQuestion) {
    AnswerQuestion();
  } else if (idle) {
    IdleKey();
  } else {
    DropStartSignals();
  }
}
