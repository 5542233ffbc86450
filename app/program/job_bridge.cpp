// The job code joined to the core's loading steps and to the main window.
#include "program/job_bridge.h"

#include <QGuiApplication>

#include <memory>

#include "core/program/job_file_load.h"
#include "job/load/format_detection.h"
#include "job/load/job_host.h"
#include "job/load/job_loader.h"
#include "ui/main_window.h"
#include "ui/qt_text.h"

namespace {

bool ApplicationActive() { return QGuiApplication::applicationState() == Qt::ApplicationActive; }

class TMainWindowJobHost final : public TJobHost {
 public:
  explicit TMainWindowJobHost(TTorvik& window) : window_(window) {}
  void SetMainCaption(const char* text) override { window_.setWindowTitle(FromCp1252(text)); }
  bool IsApplicationActive() override { return ApplicationActive(); }

 private:
  TTorvik& window_;
};

std::unique_ptr<TMainWindowJobHost> gHost;

}  // namespace

void InstallJobBridge() {
  InstallJobHooks();
  gJobFileHooks.MarkJobNotConverted = [] { gLoadSubState = 0; };
  gJobFileHooks.RequestNewFileLoad = [] { gReloadPending = 1; };
  gJobFileHooks.DetectFileFormat = DetectFileFormat;
  gJobFileHooks.IsApplicationActive = ApplicationActive;
}

void SetJobHostWindow(TTorvik* window) {
  SetJobHost(nullptr);
  gHost.reset();
  if (window == nullptr) return;
  gHost = std::make_unique<TMainWindowJobHost>(*window);
  SetJobHost(gHost.get());
}
