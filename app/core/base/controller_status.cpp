// What the controller reported, and going on- and offline.
#include "core/base/controller_status.h"

#include <initializer_list>

#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/seams/job_control.h"
#include "core/seams/main_view.h"
#include "core/seams/ui_texts.h"

uint8_t gEvMoveDone = 0;
uint8_t gEvJobSignal2 = 0;
uint8_t gEvJobSignal3 = 0;
uint8_t gEvHomingDone = 0;
uint8_t gEvProbeTouched = 0;
uint8_t gEvProbeReleased = 0;
uint8_t gHoodOpen = 0;
uint8_t gReplyArrived = 0;
uint8_t gPositionArrived = 0;
int32_t gMachinePos[4] = {};
uint8_t gMachineMoving = 0;
uint8_t gControllerBusy = 0;
uint8_t gMachineReferenced = 0;
uint8_t gControllerCountsPositions = 0;
int32_t gReportedElement = 0;
int32_t gControllerError = 0;
uint8_t gOffline = 1;
uint8_t gConnectPending = 0;
uint8_t gResendHomingSetup = 0;
uint8_t gResendManualSpeeds = 0;
uint8_t gResendToolSpeeds[4] = {};
uint8_t gJobFeaturesEnabled = 0;

namespace {

bool gHoodOpened = false;
bool gLinkLost = false;

void SetMenuItemsEnabled(std::initializer_list<const char*> names, bool enabled) {
  for (const char* name : names) MainView().SetComponentEnabled(TViewForm::MainWindow, name, enabled);
}

}  // namespace

void LatchHoodOpened() { gHoodOpened = true; }

void ForgetReferenceOnError(int32_t controllerError) {
  if ((controllerError >= 32 && controllerError <= 40) || controllerError == 62) gMachineReferenced = 0;
}

bool TakeHoodOpened() {
  const bool opened = gHoodOpened;
  gHoodOpened = false;
  return opened;
}

void LatchLinkLost() { gLinkLost = true; }

bool TakeLinkLost() {
  const bool held = gLinkLost;
  gLinkLost = false;
  return held;
}

void ForgetControllerBeliefs() {
  gEvMoveDone = gEvJobSignal2 = gEvJobSignal3 = gEvHomingDone = 0;
  gEvProbeTouched = gEvProbeReleased = 0;
  gReplyArrived = gPositionArrived = 0;
  gMachineMoving = gControllerBusy = gMachineReferenced = gControllerCountsPositions = 0;
  gControllerError = 0;
}

void ShowMotionStatus(int32_t moving) {
  if (moving != 0 && moving != 1) return;
  MainView().SetStatusPanelText(2, UiText(6, moving == 1 ? 29 : 28));
}

void GoOnline() {
  gOffline = 0;
  MainView().SetStatusPanelText(0, UiText(6, 21));
  SetMenuItemsEnabled({"SIGNALTEST1", "Motortest1", "Steuerung1", "paramreset", "flaeche"}, true);
  gResendHomingSetup = 1;
  gResendManualSpeeds = 1;
  for (uint8_t& flag : gResendToolSpeeds) flag = 1;
  // Each of these is sent again by the next state that needs it.
  for (int32_t n : {param::RRX, param::RRY, param::RRZ, param::OFFSETX, param::OFFSETY, param::OFFSETZ}) {
    gParamTable[n].sentValue = -1;
  }
  for (int32_t n = param::GR1X; n <= param::GEZ; ++n) gParamTable[n].sentValue = -1;
  for (int32_t tool = 0; tool < 10; ++tool) {
    for (int32_t first : {param::WE1, param::WV1, param::WAU1, param::WBD1}) {
      gParamTable[first + tool].sentValue = -1;
    }
  }
  JobControl().ClearResumePointOnLinkChange();
}

void GoOffline() {
  gOffline = 1;
  gControllerCountsPositions = 0;
  MainView().SetStatusPanelText(0, UiText(6, 22));
  SetMenuItemsEnabled({"SIGNALTEST1", "Motortest1", "Steuerung1", "rehoming", "paramreset", "flaeche"}, false);
  for (const char* box : {"wartenaufstart", "wartenaufz", "wartenaufspindel", "wartenaufspannung"}) {
    MainView().SetComponentEnabled(TViewForm::ParamDialog, box, false);
  }
  gJobFeaturesEnabled = 0;
  JobControl().ClearResumePointOnLinkChange();
}

void ResetControllerStatus() {
  ForgetControllerBeliefs();
  gHoodOpen = 0;
  for (int32_t& pos : gMachinePos) pos = 0;
  gReportedElement = 0;
  gOffline = 1;
  gConnectPending = 0;
  gResendHomingSetup = gResendManualSpeeds = 0;
  for (uint8_t& flag : gResendToolSpeeds) flag = 0;
  gJobFeaturesEnabled = 0;
  gHoodOpened = false;
  gLinkLost = false;
}
