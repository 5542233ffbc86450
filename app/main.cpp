// Entry of the main program: a provisional main window that runs the program
// states on the 5 ms system tick over the controller link.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstring>
#include <string>

#include "main_view.h"
#include "ms_clock.h"
#include "platform/cp1252.h"
#include "protocol_trace.h"
#include "qt_message_box.h"
#include "reply_parser.h"
#include "serial_link.h"
#include "session_log.h"
#include "state_stack.h"
#include "file_names.h"
#include "file_name_utils.h"
#include "ui_services.h"

namespace {

// Status-bar panels and components of the main window, found by objectName.
class MainWindowView final : public TMainView {
 public:
  explicit MainWindowView(QMainWindow& window) : window_(window) {
    for (std::size_t i = 0; i < panels_.size(); ++i) {
      panels_[i] = new QLabel(&window);
      panels_[i]->setObjectName(QString("StatusPanel%1").arg(i));
      window.statusBar()->addWidget(panels_[i], i == 6 ? 1 : 0);
    }
  }
  void SetStatusPanelText(int32_t panel, const char* text) override {
    if (panel >= 0 && panel < static_cast<int32_t>(panels_.size())) {
      panels_[panel]->setText(QString::fromStdString(platform::Cp1252ToUtf8(text)));
    }
  }
  void SetComponentEnabled(TViewForm form, const char* name, bool enabled) override {
    if (form != TViewForm::MainWindow) return;
    if (QWidget* widget = window_.findChild<QWidget*>(name)) widget->setEnabled(enabled);
  }

 private:
  QMainWindow& window_;
  std::array<QLabel*, 7> panels_{};
};

// One system-timer tick; a tick that arrives while an earlier one is still
// inside its work (a message box's event loop) only advances the clock.
void TimerFunc() {
  static int32_t tickBusy = 0;
  AdvanceMsClock(gMsPerTick);
  if (tickBusy != 0) return;
  ++tickBusy;
  PollController();
  RunStateStep();
  --tickBusy;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName("Torvik");
  QtMessageBoxes messageBoxes;
  platform::SetMessageBoxService(&messageBoxes);

  InitProgramFileNames();
  for (int i = 1; i < argc; ++i) {
    if (std::strstr(argv[i], "pro") != nullptr) StartProtocolTrace(ChangeExt(gProgramPath, "PRO"), UiText(0, 2));
  }
  gSessionLogFile = ChangeExt(gProgramPath, "LOG");

  QMainWindow window;
  window.setObjectName("Torvik");
  window.setWindowTitle("Torvik");
  window.resize(900, 600);
  MainWindowView view(window);
  SetMainView(&view);
  ShowMotionStatus(0);
  MainView().SetStatusPanelText(0, UiText(6, 22));

  InitCOMPort();
  ProtocolNote("InitCOMPort ok");
  QTimer systemTimer;
  gMsPerTick = gLinkViaLibrary ? 2 : 5;
  systemTimer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&systemTimer, &QTimer::timeout, &TimerFunc);
  systemTimer.start(gMsPerTick);

  window.show();
  const int result = app.exec();
  systemTimer.stop();
  CloseLink();
  SetMainView(nullptr);
  platform::SetMessageBoxService(nullptr);
  return result;
}
