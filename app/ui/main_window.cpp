// Start-up, timers and shutdown of the main window.
#include "ui/main_window.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>
#include <optional>

#include "core/base/controller_status.h"
#include "core/base/file_name_utils.h"
#include "core/base/file_names.h"
#include "core/base/ms_clock.h"
#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/base/session_log.h"
#include "core/base/texts/language_files.h"
#include "core/link/controller_caps.h"
#include "core/link/serial_link.h"
#include "core/params/param_files.h"
#include "core/params/registry_settings.h"
#include "core/program/file_hand_over.h"
#include "core/program/joystick_setup.h"
#include "core/program/program_flags.h"
#include "core/program/program_options.h"
#include "core/program/window_timers.h"
#include "core/seams/ui_texts.h"
#include "platform/program_files.h"
#include "platform/qt_window_placement.h"
#include "ui/texts/language_texts.h"
#include "ui/commands/main_commands.h"
#include "ui/qt_text.h"
#include "ui/windows/file_list.h"
#include "ui/windows/floating_windows.h"

namespace {

TTorvik* gMainWindow = nullptr;

// Window states as the registry keeps them.
constexpr int32_t kStateNormal = 0;
constexpr int32_t kStateMinimized = 1;
constexpr int32_t kStateMaximized = 2;

constexpr int32_t kStatusTable = 6;
constexpr int32_t kStandingText = 28;
constexpr char kCtrlN = 14;

// A test may shorten the calibration timer's period (and with it the five
// periods measured) through this variable.
constexpr const char* kCalibrationPeriodVariable = "TORVIK_CALIBRATION_MS";

int32_t CalibrationPeriod_ms() {
  const char* text = std::getenv(kCalibrationPeriodVariable);
  if (text == nullptr) return TClockCalibration::kDefaultPeriod_ms;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return end != text && value >= 10 && value <= 60000 ? static_cast<int32_t>(value)
                                                       : TClockCalibration::kDefaultPeriod_ms;
}

// A file of the program with another extension, found whatever its case; empty when absent.
std::string ExistingProgramFile(const char* ext) {
  const auto found = platform::FindFileNoCase(ChangeExt(gProgramPath, ext));
  return found && FileExists(*found) ? *found : std::string();
}

}  // namespace

TTorvik* MainWindow() { return gMainWindow; }

TTorvik::TTorvik() : dialogView_(&RecordingView()) {
  BuildForm();
  ConnectCommands();
  gMainWindow = this;
  SetMainView(this);
  SetJobHost(this);
  FormCreate();
}

TTorvik::~TTorvik() {
  FormDestroy();
  CloseFloatingWindows();
  SetJobHost(nullptr);
  SetMainView(nullptr);
  gMainWindow = nullptr;
}

void TTorvik::FormCreate() {
  RestorePlacement();
  if (gStartMinimized) startState_ = Qt::WindowMinimized;
  FindHelpFiles();
  // The idle event: whenever the loop is about to wait for events.
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { UpdateClampButton(); });
  }
  if (gNoQuit) ForbidClosing();

  ListLanguages();
  ApplyLanguageTexts(TUiForm::LoadLanguage);
  ProtocolNote("GetMessages ok");
  GetParameters();
  ProtocolNote("GetParameters ok");
  ApplyLanguageTexts(TUiForm::LoadLanguage);

  SetStatusPanelText(2, UiText(kStatusTable, kStandingText));
  InitCOMPort();
  ProtocolNote("InitCOMPort ok");
  InitJoystick();
  StartSystemTimers();
  DeleteTransferFile();
  ClearHandOverMailbox();
  ShowStopwatchAtStart();
}

void TTorvik::RestorePlacement() {
  ProtocolNote("Start GetRegistry");
  int32_t width = 0;
  int32_t left = 0;
  int32_t height = 0;
  int32_t top = 0;
  int32_t state = 0;
  const bool hasWidth = ReadSetting(setting::MainWidth, &width, nullptr, nullptr);
  const bool hasLeft = ReadSetting(setting::MainLeft, &left, nullptr, nullptr);
  const bool hasHeight = ReadSetting(setting::MainHeight, &height, nullptr, nullptr);
  const bool hasTop = ReadSetting(setting::MainTop, &top, nullptr, nullptr);
  // The stored size and place together, where the whole window lies on a
  // screen so; else the layout's size where a first start opens it (a
  // session on a larger screen, or on one that is gone).
  // The check is made again with the window's own frame once it shows.
  std::optional<QSize> size;
  if ((hasWidth && width > 0) || (hasHeight && height > 0)) {
    size = QSize(hasWidth && width > 0 ? width : this->width(), hasHeight && height > 0 ? height : this->height());
  }
  std::optional<QPoint> place;
  if (hasLeft || hasTop) place = QPoint(hasLeft ? left : x(), hasTop ? top : y());
  platform::RestoreStoredPlace(*this, place, size);
  if (ReadSetting(setting::MainState, &state, nullptr, nullptr)) {
    startState_ = state == kStateMaximized   ? Qt::WindowMaximized
                  : state == kStateMinimized ? Qt::WindowMinimized
                                             : Qt::WindowNoState;
  }
  ReadSetting(setting::Viewport, &gViewMode, nullptr, nullptr);
  ProtocolNote("GetPositionMainWindow ok");
}

void TTorvik::FindHelpFiles() {
  gPdfFile = ExistingProgramFile("PDF");
  gHelpFile = ExistingProgramFile("HLP");
}

void TTorvik::ForbidClosing() {
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint);
  SetMainEnabled("ExitBtn", false);
  SetMainEnabled("Beenden1", false);
}

void TTorvik::StartSystemTimers() {
  if (gLinkViaLibrary) systemTimer_->SetInterval(kLibrarySystemTick_ms);
  gMsPerTick = static_cast<int32_t>(systemTimer_->GetInterval());
  calibrationPeriod_ms_ = CalibrationPeriod_ms();
  systemTimer2_->SetInterval(static_cast<uint32_t>(calibrationPeriod_ms_));
  systemTimer_->SetEnabled(true);
  systemTimer2_->SetEnabled(true);
}

void TTorvik::ShowAtStart() {
  if (startState_ == Qt::WindowMinimized) {
    showMinimized();
  } else if (startState_ == Qt::WindowMaximized) {
    showMaximized();
  } else {
    show();
  }
}

void TTorvik::TimerFunc() { SystemTick(); }

void TTorvik::SystemTimer2Timer() {
  if (calibration_.OnTimer(static_cast<int32_t>(systemTimer_->GetInterval()), calibrationPeriod_ms_)) {
    systemTimer2_->SetEnabled(false);
  }
}

void TTorvik::UpdateClampButton() {
  auto* button = qobject_cast<QToolButton*>(Component("Spannzangebtn"));
  if (button == nullptr || !button->isEnabled() || gOffline) return;
  const bool down = gToolClamped == 0;
  if (button->isChecked() != down) button->setChecked(down);
}

void TTorvik::SetMainCaption(const char* text) { setWindowTitle(FromCp1252(text)); }

void TTorvik::ShowFileList() { ::ShowFileList(); }
void TTorvik::CloseFileList() { ::CloseFileList(); }

void TTorvik::RestoreDefaultCursor() {
  while (QApplication::overrideCursor() != nullptr) QApplication::restoreOverrideCursor();
  unsetCursor();
}

void TTorvik::EndSession() {
  endingSession_ = true;
  close();
}

void TTorvik::closeEvent(QCloseEvent* event) {
  if (gNoQuit && !endingSession_) {
    event->ignore();
    return;
  }
  // Cancel, or a save that failed, keeps the window open with the changes.
  if (!endingSession_ && !AskSaveChangedParameters()) {
    event->ignore();
    return;
  }
  gParamsChanged = 0;
  // Alt+F4 from any state: nothing the program set moving is left running.
  StopBeforeLeaving();
  event->accept();
  // A modal window still open (a movement window whose state the stop has
  // ended) would keep the program running: leave its loop too.
  if (QApplication::activeModalWidget() != nullptr) QCoreApplication::exit(0);
}

void TTorvik::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_N && event->modifiers() == Qt::ControlModifier) {
    FormKeyPress(kCtrlN);
  } else if (event->text() == "s" || event->text() == "k") {
    FormKeyPress(event->text()[0].toLatin1());
  } else {
    QMainWindow::keyPressEvent(event);
  }
}

void TTorvik::FormDestroy() {
  SessionLog("End session");
  systemTimer_->SetEnabled(false);
  CloseLink();
  SavePlacement();
  ProtocolNote("SavePositionMainWindow ok");
  ProtocolNote("CloseMainform ok");
  DeleteTransferFile();
}

void TTorvik::SavePlacement() {
  const Qt::WindowStates states = windowState();
  const int32_t state = states & Qt::WindowMinimized   ? kStateMinimized
                        : states & Qt::WindowMaximized ? kStateMaximized
                                                       : kStateNormal;
  // A minimised or maximised window keeps the place it had as a normal one.
  QRect place = geometry();
  QPoint corner = pos();
  if (state != kStateNormal && normalGeometry().isValid()) {
    place = normalGeometry();
    corner = place.topLeft() - (geometry().topLeft() - frameGeometry().topLeft());
  }
  WriteSetting(setting::MainState, state, 0, nullptr);
  WriteSetting(setting::MainWidth, place.width(), 0, nullptr);
  WriteSetting(setting::MainLeft, corner.x(), 0, nullptr);
  WriteSetting(setting::MainHeight, place.height(), 0, nullptr);
  WriteSetting(setting::MainTop, corner.y(), 0, nullptr);
  WriteSetting(setting::Viewport, gViewMode, 0, nullptr);
}

bool TTorvik::event(QEvent* event) {
  if (event->type() == QEvent::StatusTip) {
    panels_[kHintPanel]->setText(static_cast<QStatusTipEvent*>(event)->tip());
    return true;
  }
  return QMainWindow::event(event);
}
