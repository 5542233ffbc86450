// The uninstaller's windows on Qt: the two dialogs on the GUI thread, which
// the worker thread reaches through queued calls, and the message boxes,
// which it reaches through blocking queued calls.
#pragma once

#include <memory>

#include "platform/message_box.h"
#include "qt_uninstall_dialogs.h"
#include "uninstall/core/uninstall_windows.h"

namespace retrax {

// Made on the GUI thread after the QApplication.
class QtUninstallWindows final : public UninstallWindows {
 public:
  QtUninstallWindows();
  ~QtUninstallWindows() override;

  void setProgressCaption(const std::u16string& text) override;
  void setProgressLine(int item, const std::u16string& text) override;
  void setProgressPosition(int position) override;
  void showProgress(bool visible) override;
  void addLockedFile(const std::u16string& path) override;
  bool askRestart(const RestartTexts& texts) override;
  int runMessageLoop() override;
  void postQuit(int code) override;

  ProgressDialog& progressDialog() { return *progress_; }
  RestartDialog& restartDialog() { return *restart_; }

 private:
  std::unique_ptr<ProgressDialog> progress_;
  std::unique_ptr<RestartDialog> restart_;
};

// The GUI program's Qt message boxes (platform/qt_message_boxes.h) for any thread:
// a box asked for on another thread is shown on the GUI thread, and the
// asking thread waits for its answer.
class QtUninstallMessageBoxes final : public platform::MessageBoxService {
 public:
  platform::MbResult Show(const platform::MessageBoxRequest& request) override;
};

}  // namespace retrax
