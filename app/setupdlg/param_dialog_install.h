// The parameter dialog for as long as the program runs: made after the main
// window (making it loads the job named on the command line), it takes over
// the main window's calls for its components and serves the windows' calls
// that open it; with it comes the first start's machine-type selection.
#pragma once

#include <QPointer>

#include <memory>

#include "setupdlg/pages_dlg.h"
#include "setupdlg/typwahl_form.h"
#include "ui/dialogs/qt_windows.h"
#include "ui/main_window.h"

class TParamDialogInstall final : public TParamDialogWindow {
 public:
  explicit TParamDialogInstall(TTorvik& window);
  ~TParamDialogInstall() override;
  TParamDialogInstall(const TParamDialogInstall&) = delete;
  TParamDialogInstall& operator=(const TParamDialogInstall&) = delete;

  TPagesDlg& Dialog() { return *dialog_; }

  void ShowParamDialog(const char* page) override;
  int32_t LastParamPage() override;
  void DisableExtMessageControls(int32_t message) override;

 private:
  std::unique_ptr<TPagesDlg> dialog_;
  TQtMachineTypeWindow machineTypeWindow_;
  QPointer<TTorvik> window_;
};
