// What the controller reported, and going on- and offline.
#include "core/base/controller_status.h"

#include <cstdint>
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
// What tells a restart the link did not see (StatusShowsUnseenRestart): the
// last status reported the reference held; a line or an error since then
// cleared it.
uint8_t gLastStatusReferenced = 0;
// Each cause explains a loss while the statuses asked before it are
// answered (the count still to come), and goes once a status asked after it
// reports the reference held; a homing's while it runs, up to its end.
uint8_t gReferenceLossExplained = 0;
int32_t gStatusesBeforeExplanation = 0;
uint8_t gHomingUnderWay = 0;
uint8_t gQuickStopExplains = 0;
int32_t gStatusesAsked = 0;
int32_t gStatusesBeforeQuickStop = 0;

void ForgetReferenceEvidence() {
  gLastStatusReferenced = gReferenceLossExplained = gHomingUnderWay = gQuickStopExplains = 0;
  gStatusesAsked = gStatusesBeforeExplanation = gStatusesBeforeQuickStop = 0;
}

constexpr TControllerBelief kBeliefs[] = {
    {"gEvMoveDone", &gEvMoveDone, nullptr},
    {"gEvJobSignal2", &gEvJobSignal2, nullptr},
    {"gEvJobSignal3", &gEvJobSignal3, nullptr},
    {"gEvHomingDone", &gEvHomingDone, nullptr},
    {"gEvProbeTouched", &gEvProbeTouched, nullptr},
    {"gEvProbeReleased", &gEvProbeReleased, nullptr},
    {"gReplyArrived", &gReplyArrived, nullptr},
    {"gPositionArrived", &gPositionArrived, nullptr},
    {"gMachineMoving", &gMachineMoving, nullptr},
    {"gControllerBusy", &gControllerBusy, nullptr},
    {"gMachineReferenced", &gMachineReferenced, nullptr},
    {"gControllerCountsPositions", &gControllerCountsPositions, nullptr},
    {"gControllerError", nullptr, &gControllerError},
};

void SetMenuItemsEnabled(std::initializer_list<const char*> names, bool enabled) {
  for (const char* name : names) MainView().SetComponentEnabled(TViewForm::MainWindow, name, enabled);
}

}  // namespace

void LatchHoodOpened() { gHoodOpened = true; }

bool ErrorUnreferences(int32_t controllerError) {
  // 14 a drive fault, 18 a step output that failed or stalled, 32..39 and
  // 62 the limit switches, 40 the stop input.
  return controllerError == 14 || controllerError == 18 || (controllerError >= 32 && controllerError <= 40) ||
         controllerError == 62;
}

void ForgetReferenceOnError(int32_t controllerError) {
  if (ErrorUnreferences(controllerError)) gMachineReferenced = 0;
}

void ExplainReferenceLoss() {
  gReferenceLossExplained = 1;
  gStatusesBeforeExplanation = gStatusesAsked;
}

void ExplainReferenceLossByHoming() {
  ExplainReferenceLoss();
  gHomingUnderWay = 1;
}

void NoteHomingEnded() { gHomingUnderWay = 0; }

void ExplainReferenceLossIfMoving() {
  gQuickStopExplains = 1;
  gStatusesBeforeQuickStop = gStatusesAsked;
}

void NoteStatusAsked() {
  if (gStatusesAsked < INT32_MAX) ++gStatusesAsked;
}

bool LastStatusReferenced() { return gLastStatusReferenced != 0; }

void NoteStatusAnswered() {
  if (gStatusesAsked > 0) --gStatusesAsked;
  if (gStatusesBeforeQuickStop > 0) --gStatusesBeforeQuickStop;
  if (gStatusesBeforeExplanation > 0) --gStatusesBeforeExplanation;
}

bool StatusShowsUnseenRestart(bool referenced) {
  const bool askedBeforeQuickStop = gStatusesBeforeQuickStop > 0;
  const bool askedBeforeExplanation = gStatusesBeforeExplanation > 0;
  NoteStatusAnswered();
  const bool lost = gLastStatusReferenced && !referenced;
  gLastStatusReferenced = referenced ? 1 : 0;
  if (!lost) {
    // The quick stop found the machine standing: its queue held no count.
    if (referenced && !askedBeforeQuickStop) gQuickStopExplains = 0;
    // The cause left the reference held (a homing that has ended, a stop
    // that ramped down, a refused line), or it was set again since.
    if (referenced && !askedBeforeExplanation && !gHomingUnderWay) gReferenceLossExplained = 0;
    return false;
  }
  const bool explained = gReferenceLossExplained != 0 || gQuickStopExplains != 0;
  gReferenceLossExplained = gQuickStopExplains = 0;
  return !explained;
}

TControllerBeliefs ControllerBeliefs() {
  return {kBeliefs, static_cast<int32_t>(sizeof kBeliefs / sizeof kBeliefs[0])};
}

bool TakeHoodOpened() {
  const bool opened = gHoodOpened;
  gHoodOpened = false;
  return opened;
}

void LatchLinkLost() { gLinkLost = true; }

bool LinkLostLatched() { return gLinkLost; }

bool TakeLinkLost() {
  const bool held = gLinkLost;
  gLinkLost = false;
  return held;
}

void ForgetControllerBeliefs() {
  for (const TControllerBelief& belief : kBeliefs) {
    if (belief.flag != nullptr) *belief.flag = 0;
    if (belief.number != nullptr) *belief.number = 0;
  }
  ForgetReferenceEvidence();
}

void ForgetControllerSettings() {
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
}

void ShowMotionStatus(int32_t moving) {
  if (moving != 0 && moving != 1) return;
  MainView().SetStatusPanelText(2, UiText(6, moving == 1 ? 29 : 28));
}

void GoOnline() {
  gOffline = 0;
  MainView().SetStatusPanelText(0, UiText(6, 21));
  SetMenuItemsEnabled({"SIGNALTEST1", "Motortest1", "Steuerung1", "paramreset", "flaeche"}, true);
  ForgetControllerSettings();
  JobControl().ClearResumePointOnLinkChange();
}

void GoOffline() {
  gOffline = 1;
  gControllerCountsPositions = 0;
  // What answers the offline poll may have restarted: its status tells
  // nothing of the one before.
  ForgetReferenceEvidence();
  MainView().SetStatusPanelText(0, UiText(6, 22));
  // The loss stopped whatever ran (TakeLinkOffline), and no status will
  // report a motion until the link is back: the panel shows standing, not
  // the motion of the last move.
  ShowMotionStatus(0);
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
