// Installing the parameter dialog into the main window and the windows seam.
#include "setupdlg/param_dialog_install.h"

#include "core/base/state_stack.h"
#include "core/program/dispatcher.h"
#include "core/program/job_file_load.h"
#include "setupdlg/machine_type_setup.h"
#include "setupdlg/logic/param_pages.h"

// The view, the dialog window and the machine-type step are put in place before LoadStartupFile,
// so that the job's loading finds them.
TParamDialogInstall::TParamDialogInstall(TTorvik& window)
    : dialog_(std::make_unique<TPagesDlg>()), window_(&window) {
  dialog_->TakeRecordedStates();
  window.SetParamDialogView(dialog_.get());
  SetParamDialogWindow(this);
  RegisterStateStep(psMachineType, SelectMachineTypeStep);
  SetMachineTypeWindow(&machineTypeWindow_);
  LoadStartupFile();
}

// The seams hold plain pointers to this object and its members, so they are cleared before the
// members go. window_ is null if the main window was destroyed first.
TParamDialogInstall::~TParamDialogInstall() {
  SetParamDialogWindow(nullptr);
  SetMachineTypeWindow(nullptr);
  RegisterStateStep(psMachineType, nullptr);
  if (window_) window_->SetParamDialogView(&RecordingView());
}

void TParamDialogInstall::ShowParamDialog(const char* page) { dialog_->ShowModal(page); }
int32_t TParamDialogInstall::LastParamPage() { return GetLastParamPage(); }
void TParamDialogInstall::DisableExtMessageControls(int32_t message) { dialog_->DisableExtMessageControls(message); }
