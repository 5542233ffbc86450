// The main window headless: its components by name with their German texts,
// the core's view by name, placement kept in the registry, the close rules
// the ticks of the system timer, and the toolpath preview in its preview area.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QStatusTipEvent>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include "core/base/error_messages.h"
#include "core/base/ms_clock.h"
#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/base/state_stack.h"
#include "core/commands/command_progress.h"
#include "core/params/registry_settings.h"
#include "core/program/dispatcher.h"
#include "core/program/program_flags.h"
#include "core/program/program_options.h"
#include "core/seams/mode_control.h"
#include "job/load/job_host.h"
#include "job/model/job_extents.h"
#include "main_window_fixture.h"
#include "platform/serial_port.h"
#include "ui/preview/preview_widget.h"
#include "ui/windows/position_window.h"

namespace {

TEST_F(MainWindowTest, ComponentsCarryTheirNamesAndGermanTexts) {
  struct Action {
    const char* name;
    const char* text;
    const char* shortcut;
    bool enabled;
  };
  const Action actions[] = {
      {"Oeffnen1", "&Öffnen...", "F2", true},       {"Oeffnen2", "Öffnen &ohne Parameter...", "", true},
      {"Beenden1", "&Beenden", "", true},           {"Start1", "&Start", "F3", false},
      {"Startab1", "Start &ab...", "Shift+F3", false}, {"Parken1", "&Parken", "F9", true},
      {"Laden1", "&Laden", "Shift+F2", true},       {"ParamSichernals", "Sichern &als...", "", true},
      {"SIGNALTEST1", "&Signaltest", "", true},     {"Motortest1", "&Motortest", "", false},
      {"UeberTorvik1", "&Über Torvik", "", true},
  };
  for (const Action& a : actions) {
    SCOPED_TRACE(a.name);
    auto* action = Find<QAction>(a.name);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QString::fromUtf8(a.text));
    EXPECT_EQ(action->shortcut().toString(), QString::fromLatin1(a.shortcut));
    EXPECT_EQ(action->isEnabled(), a.enabled);
  }
  ASSERT_NE(Find<QMenu>("Sonderfunktionen1"), nullptr);
  EXPECT_EQ(Find<QMenu>("Sonderfunktionen1")->title(), "&Sonderfunktionen");
  EXPECT_FALSE(Find<QAction>("DateiInfo")->isVisible());

  struct Button {
    const char* name;
    const char* text;
    const char* statusTip;
    bool enabled;
  };
  const Button buttons[] = {
      {"FileOpenBtn", "Datei öffnen", "Zeigt das Auswahlfenster und ermöglicht komfortabel die Dateiauswahl", true},
      {"StartBtn", "Start", "Startet den Arbeitsprozeß@", false},
      {"Spannzangebtn", "Spannzange öffnen/schließen", "Spannzange öffnen/schließen", false},
      {"InfoBtn", "Info über Torvik", "Zeigt Informationen über das Programm", true},
      {"werk10", "10", "Werkzeug aktiv/inaktiv", true},
      {"aundobtn", "", "Skalierung und Zentrierung zurücknehmen", false},
  };
  for (const Button& b : buttons) {
    SCOPED_TRACE(b.name);
    auto* button = Find<QToolButton>(b.name);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QString::fromUtf8(b.text));
    EXPECT_EQ(button->statusTip(), QString::fromUtf8(b.statusTip));
    EXPECT_EQ(button->isEnabled(), b.enabled);
  }

  const char* panelTexts[kStatusPanelCount] = {"offline", "0", "steht", "", "", "0:0", ""};
  for (int32_t i = 0; i < kStatusPanelCount; ++i) {
    auto* panel = Find<QLabel>(("StatusPanel" + std::to_string(i)).c_str());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->text(), QString::fromUtf8(panelTexts[i])) << i;
  }
  EXPECT_EQ(Window().windowTitle(), "Torvik");
  ASSERT_NE(Find<QWidget>("Koordinaten"), nullptr);
  EXPECT_TRUE(Find<QWidget>("Panel2")->isHidden());
  EXPECT_TRUE(Find<QWidget>("Panel3")->isHidden());
  for (const char* timer : {"ShowTimerW1", "ShowTimerW2", "KeyTimerW"}) EXPECT_NE(Find<QTimer>(timer), nullptr);
}

TEST_F(MainWindowTest, TheCoreReachesComponentsByName) {
  Window();
  SetMainEnabled("Start1", true);
  SetMainEnabled("StartBtn", true);
  SetMainVisible("Panel2", true);
  SetMainVisible("Makro1", false);
  SetMainVisible("joystickbtn", false);
  MainView().SetStatusPanelText(2, "l\xE4uft");
  SetMainEnabled("no such component", true);
  SetDialogChecked("CBMATC", true);

  EXPECT_TRUE(Find<QAction>("Start1")->isEnabled());
  EXPECT_TRUE(Find<QToolButton>("StartBtn")->isEnabled());
  EXPECT_FALSE(Find<QWidget>("Panel2")->isHidden());
  EXPECT_FALSE(Find<QAction>("Makro1")->isVisible());
  EXPECT_TRUE(Find<QToolButton>("joystickbtn")->isHidden());
  EXPECT_EQ(Window().StatusPanel(2)->text(), QString::fromUtf8("läuft"));
  // The parameter dialog is not built yet: its calls are kept for the core.
  EXPECT_TRUE(DialogChecked("CBMATC"));
}

TEST_F(MainWindowTest, HintsGoToStatusPanelSix) {
  QStatusTipEvent tip(QString::fromUtf8("Anzeige zoomen"));
  QApplication::sendEvent(&Window(), &tip);
  EXPECT_EQ(Window().StatusPanel(6)->text(), "Anzeige zoomen");
}

TEST_F(MainWindowTest, KeepsItsPlacementAndViewModeInTheRegistry) {
  SetRegDword("MainWidth", 700);
  SetRegDword("MainHeight", 500);
  SetRegDword("MainLeft", static_cast<uint32_t>(-21));  // out of range: not applied
  SetRegDword("MainTop", 50);
  SetRegDword("Viewport", 1);
  Window();
  EXPECT_EQ(Window().width(), 700);
  EXPECT_EQ(Window().height(), 500);
  EXPECT_EQ(Window().y(), 50);
  EXPECT_EQ(gViewMode, 1);

  Window().move(120, 80);
  Window().resize(640, 480);
  gViewMode = 0;
  window_.reset();
  EXPECT_EQ(RegDword("MainState"), 0u);
  EXPECT_EQ(RegDword("MainWidth"), 640u);
  EXPECT_EQ(RegDword("MainHeight"), 480u);
  EXPECT_EQ(RegDword("MainLeft"), 120u);
  EXPECT_EQ(RegDword("MainTop"), 80u);
  EXPECT_EQ(RegDword("Viewport"), 0u);
  EXPECT_EQ(RegString("NewFile"), "nul");
}

TEST_F(MainWindowTest, WithNoQuitTheWindowCannotBeClosedButASignalEndsIt) {
  gNoQuit = 1;
  Window().show();
  EXPECT_FALSE(Find<QToolButton>("ExitBtn")->isEnabled());
  EXPECT_FALSE(Find<QAction>("Beenden1")->isEnabled());
  EXPECT_FALSE(Window().close());
  EXPECT_TRUE(Window().isVisible());
  Window().EndSession();
  EXPECT_FALSE(Window().isVisible());
}

TEST_F(MainWindowTest, ClosingAsksToSaveChangedParameters) {
  dialogs_.QueueAnswer(1);
  Window().show();
  gParamsChanged = 1;
  EXPECT_TRUE(Window().close());
  ASSERT_EQ(dialogs_.ShownNames(), std::vector<std::string>{"TFrage"});
  EXPECT_EQ(dialogs_.Shown()[0].texts.at("Label1"), "Geänderte Parameter speichern ?");
  EXPECT_EQ(gParamsChanged, 0);
  EXPECT_NE(ReadProgramFile("TORVIK.TPI"), "");

  // The controller keeps the parameters: nothing to ask.
  Window().show();
  gParamsChanged = 1;
  gParamTable[param::PCC].value = 1;
  EXPECT_TRUE(Window().close());
  EXPECT_EQ(dialogs_.Shown().size(), 1u);
  EXPECT_EQ(gParamsChanged, 0);
}

// Closing the window with Cancel, or with a save that fails, loses nothing:
// the window stays open and the changes are still marked.
TEST_F(MainWindowTest, ACancelledOrFailedSaveKeepsTheWindowOpen) {
  Window().show();
  for (const bool failedSave : {false, true}) {
    SCOPED_TRACE(failedSave);
    gJobFile = failedSave ? programDir_ + "no-such-folder/job.plt" : "";
    gParamsChanged = 1;
    dialogs_.QueueAnswer(failedSave ? 1 : 2);  // OK saves, 2 cancels
    EXPECT_FALSE(Window().close());
    EXPECT_TRUE(Window().isVisible());
    EXPECT_EQ(gParamsChanged, 1);
  }
  gJobFile.clear();
  gParamsChanged = 0;
}

TEST_F(MainWindowTest, TheSystemTimerTicksInTheGuiThreadAndTheCoreMayCloseTheWindow) {
  Window().show();
  EXPECT_EQ(gMsPerTick, 5);
  EXPECT_TRUE(Window().SystemTimer().Enabled());
  EXPECT_TRUE(Window().SystemTimer2().Enabled());
  const int32_t start = gMsClock;
  EXPECT_TRUE(ServeUntil([start] { return MsSince(start) >= 50; }));

  MainView().CloseMainWindow();
  EXPECT_TRUE(Window().isVisible());  // closed outside the caller's tick
  EXPECT_TRUE(ServeUntil([this] { return !Window().isVisible(); }));
}

}  // namespace

namespace {

// A message box shown inside a tick, as an error box is: a modal loop that
// ends once the clock has moved on by 200 ms (or after 5 s of real time).
class TClockWatchingBox final : public platform::MessageBoxService {
 public:
  platform::MbResult Show(const platform::MessageBoxRequest& /*request*/) override {
    QDialog box;
    const int32_t opened = gMsClock;
    QElapsedTimer real;
    real.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &box, [&] {
      if (MsSince(opened) >= 200 || real.elapsed() > 5000) box.accept();
    });
    poll.start(5);
    box.exec();
    advancedWhileOpen = MsSince(opened);
    ++shown;
    return platform::MbResult::Ok;
  }
  int32_t advancedWhileOpen = 0;
  int32_t shown = 0;
};

TClockWatchingBox* gWatchingBox = nullptr;

// A state step that raises an error once, as a step does when the link broke.
void RaiseErrorOnce() {
  if (gWatchingBox->shown == 0) ShowError(kHoodOpenError, 0, nullptr);
}

}  // namespace

TEST_F(MainWindowTest, TheClockAdvancesWhileAnErrorBoxIsOpenInsideATick) {
  TClockWatchingBox box;
  gWatchingBox = &box;
  platform::SetMessageBoxService(&box);
  RegisterStateStep(psSpecial, RaiseErrorOnce);
  Window().show();
  StateStackOp(soPush, psSpecial);
  EXPECT_TRUE(ServeUntil([&box] { return box.shown > 0; }, 8000));
  platform::SetMessageBoxService(&boxes_);
  gWatchingBox = nullptr;
  EXPECT_GE(box.advancedWhileOpen, 200);
}

TEST_F(MainWindowTest, TheJobHostsPreviewRequestsReachThePreviewComponent) {
  auto* preview = dynamic_cast<TPreviewWidget*>(Find<QWidget>("Koordinaten"));
  ASSERT_NE(preview, nullptr);
  JobHost().SetPreviewMouseMode(1);
  EXPECT_EQ(preview->Preview().MouseMode(), 1);
  EXPECT_TRUE(Find<QToolButton>("zoombtn")->isChecked());
  JobHost().SetPreviewMouseMode(0);
  EXPECT_FALSE(Find<QToolButton>("zoombtn")->isChecked());
  int32_t width = 0;
  int32_t height = 0;
  EXPECT_TRUE(JobHost().PreviewSize(width, height));
  EXPECT_EQ(width, preview->width());
  EXPECT_EQ(height, preview->height());

  JobHost().ToggleToolEnabled(2);
  EXPECT_EQ(Param(param::WA2), 0);
  EXPECT_FALSE(Find<QToolButton>("werk2")->styleSheet().isEmpty());

  // The mouse on the preview: machine and workpiece coordinates in panel 6.
  gParamTable[param::UX].value = 1000;
  QMouseEvent move(QEvent::MouseMove, QPointF(40, 40), preview->mapToGlobal(QPointF(40, 40)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(preview, &move);
  const QStringList parts = Window().StatusPanel(6)->text().split("  |  ");
  ASSERT_EQ(parts.size(), 2);
  const double machineX = parts[0].section(' ', 0, 0).mid(1).toDouble();
  const double workX = parts[1].section(' ', 0, 0).mid(1).toDouble();
  EXPECT_NEAR(machineX - workX, 1.0, 0.0015);
  EXPECT_NEAR(machineX, preview->Koordinaten().LogX(41), 0.0005);
}

// The program starts without a job: the preview shows the machine table of
// the parameter file it read at its start, in the job's view that it opens
// with, as it does after a refused load.
TEST_F(MainWindowTest, TheEmptyPreviewAtTheStartShowsTheTableOfTheParameterFile) {
  WriteProgramFile("TORVIK.TPI", "NX=0\r\nNY=0\r\nMX=300000\r\nMY=200000\r\nABMX=300000\r\nABMY=200000\r\n");
  gViewMode = 2;  // the registry's first view
  gJobExtents = TJobExtents{};  // as the program starts: never read, never reset
  Window().resize(1180, 720);
  Window().show();
  ASSERT_TRUE(ServeUntil([this] { return Window().isVisible(); }));
  QApplication::processEvents();
  auto* preview = dynamic_cast<TPreviewWidget*>(Find<QWidget>("Koordinaten"));
  ASSERT_NE(preview, nullptr);
  const TKoordinaten& k = preview->Koordinaten();
  const int32_t right = preview->width() - 1;
  const int32_t bottom = preview->height() - 1;
  EXPECT_LE(k.LogX(0), 0.0);
  EXPECT_GE(k.LogX(right), 300.0);
  EXPECT_LE(k.LogY(bottom), 0.0);
  EXPECT_GE(k.LogY(0), 200.0);
  EXPECT_LT(k.LogX(right) - k.LogX(0), 2 * 300.0) << "the table fills the view";
  // The job's status panels stay as they are without a job: copies "0:0".
  EXPECT_EQ(Window().StatusPanel(5)->text(), "0:0");
}

// Where the screen has no room beside the main window, the position window
// opens over the preview, below the main window's menu and tool bars.
TEST_F(MainWindowTest, ThePositionWindowLeavesTheMainWindowsBarsFree) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  Window().setGeometry(screen);
  Window().show();
  ASSERT_TRUE(ServeUntil([this] { return Window().isVisible(); }));
  QApplication::processEvents();
  ShowPositionWindow();
  TPosInfo* window = PositionWindow();
  ASSERT_NE(window, nullptr);
  auto* preview = Find<QWidget>("Koordinaten");
  ASSERT_NE(preview, nullptr);
  EXPECT_GE(window->frameGeometry().top(), preview->mapToGlobal(QPoint(0, 0)).y());
  EXPECT_TRUE(screen.contains(window->frameGeometry())) << "with its frame";
  ClosePositionWindow();
}

namespace {

// A mode whose progress window the display timer shows once asked, as the
// homing's is: modally, the companion returning only when it closes.
class TModeWithWindow final : public TModeControl {
 public:
  void ShowHomingProgress() override {
    if (!asked) return;
    asked = false;
    QDialog window;
    window.setObjectName("HomingWindow");
    Dialogs().Exec(window);
  }
  bool asked = false;
};

}  // namespace

// A reconnect's command chain above a homing waits for its own progress
// window to be up; the homing's window is open below it. Were the display
// timer held by the open window, neither would ever end.
TEST_F(MainWindowTest, AWindowOfOneDisplayCompanionLeavesTheOthersRunning) {
  TModeWithWindow mode;
  SetModeControl(&mode);
  bool commandWindowShown = false;
  dialogs_.whileOpen = [&commandWindowShown](QDialog& window) {
    if (window.objectName() != "HomingWindow") return;
    MakeMoveWindow("connect");
    gCommandWindowRequest = 1;
    commandWindowShown = ServeUntil([] { return gCommandWindowRequest == 0; }, 3000);
  };
  Window();
  mode.asked = true;
  EXPECT_TRUE(ServeUntil([&mode] { return !mode.asked; }));
  EXPECT_TRUE(commandWindowShown);
  SetModeControl(nullptr);
}
