// The job runner's side of its progress dialog and tool-change message: making
// the dialog, the progress display, and the display timer's companions.
#include <cstdio>

#include "core/base/controller_status.h"
#include "core/link/controller_caps.h"
#include "core/seams/ui_texts.h"
#include "job/runner/job_runner.h"
#include "job/runner/job_windows.h"
#include "job/runner/runner_state.h"
#include "job/runner/shared_steps.h"

namespace {

constexpr int32_t kMaxShownPercent = 99;
constexpr int32_t kStatusTexts = 6;
constexpr int32_t kProgressText = 27;  // "Fortschritt"
constexpr int32_t kFirstSpindleOverrideVersion = 14001;
// Elements after which "Warten auf START..." gives way to the progress.
constexpr int32_t kStartedElement = 3;

void ShowPercent(const char* component, int32_t percent) {
  char text[16];
  std::snprintf(text, sizeof text, "%d%%", percent);
  JobWindows().SetJobDialogText(component, text);
}

}  // namespace

void MakeJobDialog() {
  TJobWindows& windows = JobWindows();
  windows.MakeJobDialog();
  windows.SetJobDialogEnabled("StopBtn", true);
  windows.SetJobDialogEnabled("WeiterBtn", false);
  windows.SetJobDialogEnabled("ResetBtn", false);
  ShowPercent("Label4", gFeedOverride);
  ShowPercent("Label6", gSpindleOverride);
  if (!gAnalogSpindleAvailable || gControllerVersion < kFirstSpindleOverrideVersion) {
    for (const char* component : {"Label5", "Label6", "BtnSOMinus", "BtnSOPlus"}) {
      windows.SetJobDialogEnabled(component, false);
    }
  }
  gRunner.dialogRequest = true;
}

void ShowProgress() {
  NoteProgressReply();
  // A job whose tools are all switched off has no elements: 0 %.
  const int64_t total = gRunner.jobTotal;
  int64_t percent = total > 0 ? int64_t{gReportedElement} * 100 / total : 0;
  if (percent > kMaxShownPercent) percent = kMaxShownPercent;
  if (percent < 0) percent = 0;
  ShowPercent("Label2", static_cast<int32_t>(percent));
  if (gRunner.startTextShown && gReportedElement > kStartedElement) {
    gRunner.startTextShown = false;
    JobWindows().SetJobDialogText("Label1", UiText(kStatusTexts, kProgressText));
    JobWindows().SetJobDialogLeftJustified("Label1");
  }
}

void ShowPendingJobDialog() {
  if (!gRunner.dialogRequest) return;
  gRunner.dialogRequest = false;
  JobWindows().ShowJobDialog();
}

void ShowPendingMoveMessage() {
  if (!gRunner.moveMessageRequest) return;
  gRunner.moveMessageRequest = false;
  JobWindows().ShowToolChangeMessage();
}
