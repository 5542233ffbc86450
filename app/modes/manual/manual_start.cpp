// The start of the manual mode (sub-step 0): the soft limits, the panel made
// and prepared, the jog speeds sent again when they changed, the panel asked
// for.
#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/link/controller_caps.h"
#include "core/params/fourth_axis.h"
#include "core/params/units.h"
#include "core/seams/mode_control.h"
#include "core/seams/windows.h"
#include "job/runner/send_and_wait.h"
#include "modes/manual/keyboard_state.h"
#include "modes/manual/manual.h"
#include "modes/manual/manual_state.h"
#include "modes/manual/manual_window.h"

namespace {

// Sub-steps that RunJogSubStep takes up: 1 sends the set-up lines one per reply and then goes to
// 3, which sends "@M1".
constexpr int32_t kSendSetup = 1;
constexpr int32_t kSwitchToPositioning = 3;
// Speed slots 80..83 jog fast, 84..87 slow (X, Y, Z, 4th axis).
constexpr int32_t kFirstJogSlot = 80;
// Indexes into gParamTable, in slot order: the position here plus 80 is the number in the "#G"
// line, so reordering this list sends speeds to the wrong slots.
constexpr int32_t kJogSpeeds[8] = {param::GM1X, param::GM1Y, param::GM1Z, param::X4GM1,
                                   param::GM2X, param::GM2Y, param::GM2Z, param::X4GM2};
constexpr const char* kFourthAxisComponents[] = {"Btn4PlusSlow", "Btn4PlusFast", "Btn4MinusSlow", "Btn4MinusFast",
                                                 "Label13",      "Label15",      "AbsPos4",       "RelPos4",
                                                 "Label17",      "Label18"};
constexpr const char* kProbeItems[] = {"SBNullpunktZ", "SBTiefeZ", "SBMaxZ"};
// What the OEM variant 5 does without, besides the 4th axis.
constexpr const char* kHiddenForOem5[] = {"SpindelSignal", "KuehlerSignal", "ZTiefe",     "MaxZTiefe", "Parkposition1",
                                          "Nullpunkt4",    "Nullpunkt42",   "SBNullpunktZ", "SBTiefeZ", "SBMaxZ"};

// Set-up lines: "@M0", the changed speeds, the rotary factor; the empty slot after them.
constexpr int32_t kSetupLineCount = 11;
// Room for the fullest case: 1 line "@M0", 8 speeds and 1 rotary factor make 10, and the empty
// slot makes 11. Another set-up line needs a larger count.
char gSetupLines[kSetupLineCount][kModeLineSize] = {};
int32_t gSetupLineIndex = 0;
TLineList gSetupList(gSetupLines, gSetupLineIndex);

void HideFourthAxis() {
  for (const char* component : kFourthAxisComponents) ManualWindow().SetVisible(component, false);
}

// The panel's own start: which step box item shows, which menu items serve,
// what OEM variant 5 hides.
void PreparePanel() {
  TManualWindow& window = ManualWindow();
  ProtocolNote("Manual move dialog");
  // A typed step does not outlast the opening of the panel: it falls back to the continuous jog,
  // as does every step with JOGENDLESS set. This comes before SetStepIndex so that the box shows
  // the step really in force.
  const bool typedStep = GetJogStep() == kTypedJogStep;
  if (Param(param::JOGENDLESS) != 0 || typedStep) SetJogStep(kContinuousJog);
  window.SetStepIndex(GetJogStep());
  for (const char* item : kProbeItems) window.SetEnabled(item, gProbeAvailable != 0);
  window.SetEnabled("Nullpunkt4", gHas4thAxis != 0);
  window.SetEnabled("Nullpunkt42", gHas4thAxis != 0);
  // Everything below applies to variant 5 alone. A 4th axis hidden here stays hidden, since
  // LabelFourthAxis later sets only captions when the axis exists.
  if (Param(param::OEM) != 5) return;
  for (const char* component : kHiddenForOem5) window.SetVisible(component, false);
  HideFourthAxis();
}

void LabelFourthAxis() {
  if (!gHas4thAxis) {
    HideFourthAxis();
    return;
  }
  const char letter = FourthAxisLetter(Param(param::X4PROG));
  // Without a letter the captions stay as they are.
  if (letter == '\0') return;
  const std::string name(1, letter);
  TManualWindow& window = ManualWindow();
  window.SetCaption("Label13", name);
  window.SetCaption("Label15", name);
  window.SetCaption("Label17", name + "+");
  window.SetCaption("Label18", name + "-");
}

void FillSetupLines() {
  gSetupList.Clear();
  gSetupList.Append("@M0\r");
  for (int32_t slot = 0; slot < 8; ++slot) {
    TParamEntry& speed = gParamTable[kJogSpeeds[slot]];
    // Only speeds that differ from the value last sent get a line: GM2Y (index 5) changed to 1200
    // gives "#G85,1200". The value counts as sent once queued here, not when the controller
    // replies.
    if (speed.value != speed.sentValue) gSetupList.Append(Format("#G%d,%d\r", kFirstJogSlot + slot, speed.value));
    speed.sentValue = speed.value;
  }
  if (gRotaryEngraving && Param(param::RAENA) != 0) {
    SpindleSurfaceSpeed();
    gSetupList.Append(Format("#NU,%d\r", Param(param::X4AN)));
  }
}

}  // namespace

TLineList& ManualSetupLines() { return gSetupList; }

bool SendSetupWhenDue() {
  if (gOffline || !gResendManualSpeeds) return false;
  FillSetupLines();
  // Cleared so that the set-up runs once per request. Offline the flag stays set, and the first
  // idle sub-step after a connect picks it up.
  gResendManualSpeeds = 0;
  ManualSteps().GoTo(kSendSetup);
  return true;
}

// Leaves the sub-step at 1, 3 or msOfflineIdle, so the next tick does not start again; EndManual
// and a stopping controller error put it back to 0.
void StartManual() {
  TManualMode& mode = ManualMode();
  // The soft limits need a referenced, homed machine on a live link; otherwise they are off,
  // whatever MBC says.
  const bool homedOnline = gMachineReferenced && !gOffline && gHomingCompleted;
  gSoftLimitsActive = homedOnline ? static_cast<uint8_t>(Param(param::MBC)) : 0;
  mode.stopRequested = true;
  // Read before FinishManualTick forces NumLock on; ClosePanel restores this state.
  if (Param(param::NNL) == 0) mode.savedNumLock = KeyboardState().NumLockOn();
  gSpindleOn = gCoolantOn = 0;
  ManualSteps().Reset();
  ManualWatchdog(0);
  mode.stopSent = false;
  mode.outputsOffAtRest = false;
  mode.probeKind = 0;
  mode.reportedError = 0;

  ManualWindow().Create();
  PreparePanel();
  LabelJogArrows();
  // Z- on top as designed; exchanged with the Z axis turned.
  const bool turned = Param(param::ZAXDIS) != 0;
  ManualWindow().SetCaption("Label5", turned ? "Z+" : "Z-");
  ManualWindow().SetCaption("Label6", turned ? "Z-" : "Z+");
  if (Param(param::DREH360) != 0) {
    // The range spans X4AN, shifted down by X4OFF: 36000 and 9000 give -9000 to 27000.
    mode.fourthMinimum = -static_cast<double>(Param(param::X4OFF));
    mode.fourthMaximum = static_cast<double>(Param(param::X4AN)) - Param(param::X4OFF);
  }
  ManualWindow().SetStepIndex(GetJogStep());
  mode.savedPositionWindow = gPositionWindowOpen != 0;
  mode.controlsEnabled = true;
  ShowAllManualPositions();
  gReplyArrived = gEvHomingDone = 0;
  LabelFourthAxis();

  if (!SendSetupWhenDue()) ManualSteps().GoTo(kSwitchToPositioning);
  // Overrides the step chosen just above, so that offline neither "@M0" nor "@M1" is attempted.
  if (gOffline) ManualSteps().GoTo(msOfflineIdle);
  // Sub-step 1 holds the set-up lines back until ShowManualPanel has cleared this.
  mode.windowRequested = 1;
  // An error left from before the start would otherwise be reported by FinishManualTick.
  gControllerError = 0;
  ManualWindow().StartTimer();
}
