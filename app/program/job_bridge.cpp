// The main window as the job code's host.
#include "program/job_bridge.h"

#include <memory>

#include "job/load/job_host.h"
#include "ui/main_window.h"
#include "ui/qt_text.h"

namespace {

// Lets the job code set the main window's title through a host object that gHost owns, which
// borrows the window by reference.
class TMainWindowJobHost final : public TJobHost {
 public:
  explicit TMainWindowJobHost(TTorvik& window) : window_(window) {}
  void SetMainCaption(const char* text) override { window_.setWindowTitle(FromCp1252(text)); }

 private:
  TTorvik& window_;
};

std::unique_ptr<TMainWindowJobHost> gHost;

}  // namespace

void SetJobHostWindow(TTorvik* window) {
  // Unregistered before the reset, so the job code keeps no pointer to the destroyed host.
  SetJobHost(nullptr);
  gHost.reset();
  if (window == nullptr) return;
  gHost = std::make_unique<TMainWindowJobHost>(*window);
  SetJobHost(gHost.get());
}
