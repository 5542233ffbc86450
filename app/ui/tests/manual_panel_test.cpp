// The manual move panel headless: its jog buttons and keypad keys as the
// machine lies on the screen (TO), Ctrl for fast, Space for the next step,
// a typed step, the keys it swallows, what OEM 5 hides, its menus and boxes,
// and its modal show until the mode closes it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <string>

#include "core/base/controller_status.h"
#include "core/base/param_table.h"
#include "core/base/state_stack.h"
#include "core/link/controller_caps.h"
#include "modes/manual/keyboard_state.h"
#include "modes/manual/manual.h"
#include "modes/manual/manual_state.h"
#include "modes/manual_mode.h"
#include "modes/modes_reset.h"
#include "modes/points/points.h"
#include "testing/core_fixture.h"
#include "ui/modes/manual_panel.h"
#include "ui/modes/manual_panel_input.h"
#include "ui/modes/qt_mode_windows.h"
#include "ui/modes/virtual_keys.h"
#include "ui/tests/ui_fixture.h"

namespace {

class ManualPanelTest : public CoreTest {
 protected:
  void SetUp() override {
    EnsureQtApplication();
    CoreTest::SetUp();
    ResetModesState();
    InstallModeWindows();
    gOffline = 1;
  }
  void TearDown() override {
    // Closed by the mode before its timer could show it.
    if (gManualSubStep != 0) {
      gManualSubStep = 74;
      EndManual();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ResetModesState();
    CoreTest::TearDown();
  }

 public:
  // The mode started offline with the Qt panel made (not shown).
  TManuellPanel& Start() {
    StateStackOp(soPush, psManual);
    ManualStep();
    EXPECT_EQ(gManualSubStep, 74);
    TManuellPanel* panel = QtManualWindow().Panel();
    EXPECT_NE(panel, nullptr);
    return *panel;
  }
  // The mode at rest, no jog prepared.
  static void Rest() {
    gManualSubStep = 74;
    ManualMode().jogAxis = 0;
    ManualMode().fast = false;
  }
  static void Mouse(QWidget& target, QEvent::Type type) {
    const QPointF centre(target.width() / 2.0, target.height() / 2.0);
    QMouseEvent event(type, centre, target.mapToGlobal(centre), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &event);
  }
  // A key pressed on the control that has the panel's focus (else the panel).
  static bool Key(TManuellPanel& panel, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
                  const QString& text = {}) {
    QWidget* target = panel.focusWidget() != nullptr ? panel.focusWidget() : &panel;
    QKeyEvent event(type, key, modifiers, text);
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
  }
  static void Click(TManuellPanel& panel, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Key(panel, QEvent::KeyPress, key, modifiers);
    Key(panel, QEvent::KeyRelease, key, modifiers);
  }
  // "X+", "Y-", "X+Y-" of the jog prepared last, "fast" appended.
  static std::string Jogged() {
    const TManualMode& mode = ManualMode();
    std::string text;
    if (mode.jogAxis < 0) {
      text = std::string("X") + (mode.xPositive ? "+" : "-") + "Y" + (mode.yPositive ? "+" : "-");
    } else {
      text = std::string(1, "XYZ4"[mode.jogAxis]) + (mode.positive ? "+" : "-");
    }
    return text + (mode.fast ? " fast" : "");
  }
};

struct ScreenCase {
  const char* button;
  int keypadKey;
  const char* jogs[4];  // by TO 0..3
};

// Each button and its keypad key jog the same machine direction, turned by TO.
TEST_F(ManualPanelTest, ButtonsAndKeypadKeysJogWhatLiesThereOnTheScreen) {
  const ScreenCase cases[] = {
      {"BtnXPlusSlow", Qt::Key_6, {"X+", "Y-", "X-", "Y+"}},
      {"BtnXMinusSlow", Qt::Key_4, {"X-", "Y+", "X+", "Y-"}},
      {"BtnYPlusSlow", Qt::Key_8, {"Y+", "X+", "Y-", "X-"}},
      {"BtnYMinusSlow", Qt::Key_2, {"Y-", "X-", "Y+", "X+"}},
      {"BtnXPYPSlow", Qt::Key_9, {"X+Y+", "X+Y-", "X-Y-", "X-Y+"}},
      {"BtnXMYPSlow", Qt::Key_7, {"X-Y+", "X+Y+", "X+Y-", "X-Y-"}},
      {"BtnXMYMSlow", Qt::Key_1, {"X-Y-", "X-Y+", "X+Y+", "X+Y-"}},
      {"BtnXPYMSlow", Qt::Key_3, {"X+Y-", "X-Y-", "X-Y+", "X+Y+"}},
  };
  TManuellPanel& panel = Start();
  for (int32_t orientation = 0; orientation < 4; ++orientation) {
    gParamTable[param::TO].value = orientation;
    for (const ScreenCase& c : cases) {
      SCOPED_TRACE(std::string(c.button) + " TO " + std::to_string(orientation));
      Rest();
      auto* button = panel.findChild<QPushButton*>(c.button);
      ASSERT_NE(button, nullptr);
      Mouse(*button, QEvent::MouseButtonPress);
      EXPECT_EQ(Jogged(), c.jogs[orientation]);
      EXPECT_EQ(gManualSubStep, 21);
      Mouse(*button, QEvent::MouseButtonRelease);
      EXPECT_EQ(gManualSubStep, 74);  // let go: stopped

      Rest();
      Key(panel, QEvent::KeyPress, c.keypadKey, Qt::KeypadModifier | Qt::ControlModifier);
      EXPECT_EQ(Jogged(), std::string(c.jogs[orientation]) + " fast");
      Key(panel, QEvent::KeyRelease, c.keypadKey, Qt::KeypadModifier | Qt::ControlModifier);
      EXPECT_EQ(gManualSubStep, 74);
    }
  }
  // The fast button inside, Z and the 4th axis beside the cross.
  const struct {
    const char* button;
    const char* jog;
  } others[] = {{"BtnXPlusFast", "X+ fast"}, {"BtnZPlusSlow", "Z+"}, {"BtnZMinusFast", "Z- fast"},
                {"Btn4PlusSlow", "4+"}, {"Btn4MinusFast", "4- fast"}};
  gParamTable[param::TO].value = 0;
  for (const auto& other : others) {
    SCOPED_TRACE(other.button);
    Rest();
    Mouse(*panel.findChild<QPushButton*>(other.button), QEvent::MouseButtonPress);
    EXPECT_EQ(Jogged(), other.jog);
  }
  // Z+ and Z- change places with the Z axis turned.
  gParamTable[param::ZAXDIS].value = 1;
  Rest();
  Click(panel, Qt::Key_Plus, Qt::KeypadModifier);
  EXPECT_EQ(Jogged(), "Z-");
}

TEST_F(ManualPanelTest, KeypadKeysAreToldApartFromTheMainKeyboard) {
  gHas4thAxis = 1;
  TManuellPanel& panel = Start();
  const struct {
    int key;
    Qt::KeyboardModifiers modifiers;
    bool numLock;
    const char* jog;  // "" none
  } cases[] = {
      {Qt::Key_6, Qt::NoModifier, false, ""},
      {Qt::Key_6, Qt::KeypadModifier, false, "X+"},
      {Qt::Key_Right, Qt::KeypadModifier, false, ""},
      {Qt::Key_Right, Qt::KeypadModifier, true, "X+"},  // NumLock asked for: the keypad's 6
      {Qt::Key_Minus, Qt::KeypadModifier, false, "Z-"},
      {Qt::Key_0, Qt::KeypadModifier, false, "4+"},
      {Qt::Key_Comma, Qt::KeypadModifier, false, "4-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.jog);
    KeyboardState().SetNumLock(c.numLock);
    Rest();
    ManualMode().jogAxis = 1;
    Key(panel, QEvent::KeyPress, c.key, c.modifiers);
    EXPECT_EQ(gManualSubStep != 74, *c.jog != '\0');
    if (*c.jog != '\0') {
      EXPECT_EQ(Jogged(), c.jog);
    }
    Key(panel, QEvent::KeyRelease, c.key, c.modifiers);
  }
}

// A held key repeats: the jog goes on until the last release.
TEST_F(ManualPanelTest, AHeldJogKeyJogsUntilItsRelease) {
  TManuellPanel& panel = Start();
  Rest();
  Key(panel, QEvent::KeyPress, Qt::Key_8, Qt::KeypadModifier);
  QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_8, Qt::KeypadModifier, QString(), true);
  QApplication::sendEvent(&panel, &repeatRelease);
  QKeyEvent repeatPress(QEvent::KeyPress, Qt::Key_8, Qt::KeypadModifier, QString(), true);
  QApplication::sendEvent(&panel, &repeatPress);
  EXPECT_EQ(gManualSubStep, 21);
  Key(panel, QEvent::KeyRelease, Qt::Key_8, Qt::KeypadModifier);
  EXPECT_EQ(gManualSubStep, 74);
}

// Another window takes the activation (the error box of a time-out) while a
// jog key or a jog button is held: its release would never reach the panel,
// so the jog stops now.
TEST_F(ManualPanelTest, AHeldJogStopsWhenThePanelLosesTheActivation) {
  TManuellPanel& panel = Start();
  for (const bool byKey : {true, false}) {
    SCOPED_TRACE(byKey);
    Rest();
    auto* button = panel.findChild<QPushButton*>("BtnYPlusSlow");
    if (byKey) {
      Key(panel, QEvent::KeyPress, Qt::Key_8, Qt::KeypadModifier);
    } else {
      Mouse(*button, QEvent::MouseButtonPress);
    }
    ASSERT_EQ(gManualSubStep, 21);
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&panel, &deactivate);
    EXPECT_EQ(gManualSubStep, 74);
    if (byKey) {
      Key(panel, QEvent::KeyRelease, Qt::Key_8, Qt::KeypadModifier);
    } else {
      Mouse(*button, QEvent::MouseButtonRelease);
    }
  }
}

TEST_F(ManualPanelTest, SpaceChoosesTheNextStepAlsoOnAJogButton) {
  TManuellPanel& panel = Start();
  panel.findChild<QPushButton*>("BtnXPlusSlow")->setFocus();
  SetJogStep(8);
  Click(panel, Qt::Key_Space);
  EXPECT_EQ(GetJogStep(), 9);
  EXPECT_EQ(panel.RasterBox->currentIndex(), 9);
  Click(panel, Qt::Key_Space);
  EXPECT_EQ(GetJogStep(), 0);
  EXPECT_EQ(panel.RasterBox->currentText(), "endlos");
  EXPECT_EQ(gManualSubStep, 74);  // the button was not pressed
}

TEST_F(ManualPanelTest, ATypedStepIsTakenWhenTheStepBoxIsLeft) {
  TManuellPanel& panel = Start();
  panel.show();
  QApplication::setActiveWindow(&panel);
  const struct {
    const char* text;
    int32_t step;  // 0: continuous
  } cases[] = {{"2,5", 2500}, {"5cm", 50000}, {"20m", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    panel.RasterBox->setFocus();
    QLineEdit* edit = panel.RasterBox->lineEdit();
    edit->clear();
    for (const char* typed = c.text; *typed != '\0'; ++typed) {
      const QString character = QString(QChar(*typed));
      Key(panel, QEvent::KeyPress, QKeySequence(character)[0].key(), Qt::NoModifier, character);
    }
    EXPECT_EQ(edit->text(), c.text);
    panel.BitBtn2->setFocus();
    if (c.step == 0) {
      EXPECT_EQ(GetJogStep(), kContinuousJog);
      EXPECT_EQ(panel.RasterBox->currentText(), "endlos");
    } else {
      EXPECT_EQ(GetJogStep(), kTypedJogStep);
      EXPECT_EQ(JogStepDistance(kTypedJogStep), c.step);
    }
  }
  // A double click goes back to continuous jogging.
  SetCustomJogStep(1000);
  QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
  QApplication::sendEvent(panel.RasterBox->lineEdit(), &doubleClick);
  EXPECT_EQ(GetJogStep(), kContinuousJog);
  panel.hide();
}

// Alt+F4 and Esc never close the panel; Esc stops.
TEST_F(ManualPanelTest, OnlyTheModeClosesThePanel) {
  TManuellPanel& panel = Start();
  panel.show();
  Key(panel, QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier);
  EXPECT_TRUE(panel.isVisible());
  EXPECT_FALSE(panel.close());
  SetJogStep(4);
  gManualSubStep = 74;
  JogSlow(0, true);
  ASSERT_EQ(gManualSubStep, 70);
  Click(panel, Qt::Key_Escape);
  EXPECT_EQ(gManualSubStep, 74);
  EXPECT_TRUE(panel.isVisible());
  panel.hide();
}

TEST_F(ManualPanelTest, PointKeysAndMenusSetAndApproachPoints) {
  TManuellPanel& panel = Start();
  gMachinePos[0] = 1500;
  gMachinePos[1] = 2500;
  Click(panel, Qt::Key_X, Qt::ShiftModifier);
  EXPECT_EQ(Param(param::UX), 1500);
  Rest();
  // F4 moves to the zero point XY; its release does not stop the move.
  Key(panel, QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
  EXPECT_EQ(gManualSubStep, 70);
  Key(panel, QEvent::KeyRelease, Qt::Key_F4, Qt::NoModifier);
  EXPECT_EQ(gManualSubStep, 70);
  Rest();
  panel.SpeichernMenu->findChild<QAction*>("NullpunktY1")->trigger();
  EXPECT_EQ(Param(param::UY), 2500);
  gParamTable[param::PX].value = 100;
  panel.AnfahrenMenu->findChild<QAction*>("Parkposition2")->trigger();
  EXPECT_EQ(gManualSubStep, 70);
  EXPECT_EQ(ManualMode().targets[0], 100);
}

TEST_F(ManualPanelTest, TheSpindleBoxIsRefusedWhileTheHoodIsOpen) {
  TManuellPanel& panel = Start();
  gHoodOpen = 1;
  panel.SpindelSignal->click();
  EXPECT_FALSE(panel.SpindelSignal->isChecked());
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown().front().text.substr(0, 6), "Schutz");
  gHoodOpen = 0;
  Key(panel, QEvent::KeyPress, Qt::Key_S, Qt::NoModifier);  // "S" clicks the box
  // Offline the spindle never runs, and the box never shows it on: neither
  // after the key's press nor after its release (a stop).
  EXPECT_FALSE(panel.SpindelSignal->isChecked());
  EXPECT_EQ(gSpindleOn, 0);
  Key(panel, QEvent::KeyRelease, Qt::Key_S, Qt::NoModifier);
  EXPECT_FALSE(panel.SpindelSignal->isChecked());
}

// A click the mode cannot carry out (offline, a move under way; with the
// hood open, on) leaves the output as it was, and the box shows that: a box
// showing on over an output that is off would make the next click, meant to
// switch it off, switch it on, and one showing off over an output that is
// on hides it. After every click the box shows the output's state.
TEST_F(ManualPanelTest, AnOutputBoxAlwaysShowsWhetherItsOutputIsOn) {
  enum class TRefusal { Offline, Moving, HoodOpen };
  struct TCase {
    const char* name;
    TRefusal refusal;
    bool startsOn;
    bool staysOn;  // after the click under the refusal
  };
  constexpr TCase kCases[] = {
      {"on, offline", TRefusal::Offline, false, false},      {"off, offline", TRefusal::Offline, true, true},
      {"on while moving", TRefusal::Moving, false, false},   {"off while moving", TRefusal::Moving, true, true},
      {"on, hood open", TRefusal::HoodOpen, false, false},   {"off, hood open", TRefusal::HoodOpen, true, false},
  };
  TManuellPanel& panel = Start();
  for (int32_t kind : {1, 2}) {
    for (const TCase& c : kCases) {
      SCOPED_TRACE(std::string(kind == 1 ? "spindle " : "coolant ") + c.name);
      QCheckBox& box = kind == 1 ? *panel.SpindelSignal : *panel.KuehlerSignal;
      uint8_t& output = kind == 1 ? gSpindleOn : gCoolantOn;
      gSpindleOn = gCoolantOn = 0;
      output = c.startsOn ? 1 : 0;
      box.setChecked(c.startsOn);
      Rest();
      gOffline = c.refusal == TRefusal::Offline ? 1 : 0;
      if (!gOffline) gManualSubStep = c.refusal == TRefusal::Moving ? 70 : msIdle;
      gHoodOpen = c.refusal == TRefusal::HoodOpen ? 1 : 0;
      box.click();
      EXPECT_EQ(output, c.staysOn ? 1 : 0);
      EXPECT_EQ(box.isChecked(), c.staysOn);
      // The cause gone (the link back, the move ended, the hood closed),
      // each click switches the output over and the box shows it.
      gOffline = 0;
      gHoodOpen = 0;
      Rest();
      gManualSubStep = msIdle;
      for (bool on : {!c.staysOn, c.staysOn}) {
        box.click();
        EXPECT_EQ(output, on ? 1 : 0);
        EXPECT_EQ(box.isChecked(), on);
      }
    }
  }
  // A box left showing on over an output that is off: the click that clears
  // it switches nothing on.
  gSpindleOn = 0;
  panel.SpindelSignal->setChecked(true);
  panel.SpindelSignal->click();
  EXPECT_EQ(gSpindleOn, 0);
  EXPECT_FALSE(panel.SpindelSignal->isChecked());
  gOffline = 1;
}

TEST_F(ManualPanelTest, OemFiveHidesWhatItDoesWithout) {
  gParamTable[param::OEM].value = 5;
  gHas4thAxis = 1;
  gProbeAvailable = 1;
  TManuellPanel& panel = Start();
  panel.show();
  for (const char* hidden : {"SpindelSignal", "KuehlerSignal", "Btn4PlusSlow", "Btn4MinusFast", "Label17", "AbsPos4",
                             "RelPos4", "Label13"}) {
    SCOPED_TRACE(hidden);
    EXPECT_FALSE(panel.findChild<QWidget*>(hidden)->isVisible());
  }
  for (const char* hidden : {"ZTiefe", "MaxZTiefe", "Parkposition1", "Nullpunkt4", "Nullpunkt42", "SBNullpunktZ"}) {
    SCOPED_TRACE(hidden);
    EXPECT_FALSE(panel.findChild<QAction*>(hidden)->isVisible());
  }
  EXPECT_TRUE(panel.findChild<QAction*>("Nullpunkt1")->isVisible());
  EXPECT_TRUE(panel.findChild<QWidget*>("BtnZPlusSlow")->isVisible());
  panel.hide();
}

// Shown by its timer, modal while the mode steps; freed once the mode closed it.
TEST_F(ManualPanelTest, ThePanelIsShownByItsTimerUntilTheModeClosesIt) {
  gParamTable[param::NNL].value = 0;
  TManuellPanel& panel = Start();
  EXPECT_EQ(panel.windowTitle(), "Manuell Fahren");
  QString position;
  bool modal = false;
  QTimer::singleShot(50, [&] {
    modal = QApplication::activeModalWidget() == &panel;
    gMachinePos[0] = 4200;
    ShowManualPosition(0);
    position = panel.findChild<QLabel*>("AbsPosX")->text();
    panel.BitBtn1->click();  // Ende: the mode ends at rest and closes the panel
  });
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QApplication::activeModalWidget()->close(); });
  guard.start(10000);
  while (QtManualWindow().Panel() != nullptr && guard.isActive()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  EXPECT_TRUE(modal);
  EXPECT_EQ(position, " 4.200");
  EXPECT_EQ(gManualSubStep, 0);
  EXPECT_NE(gProgramState, psManual);
  EXPECT_FALSE(KeyboardState().NumLockOn());
}

TEST(TypedStepTest, TheUnitDecidesTheFactor) {
  const struct {
    const char* text;
    int32_t step_um;
  } cases[] = {
      {"2,5", 2500},     {"2.5mm", 2500},   {" 1 , 5 ", 1500},  {"0,1 inch", 2540}, {"1i", 25400},
      {"5 cm", 50000},   {"2 m", 2000000},  {"20 m", 20000000}, {"0,29", 290},      {"0,01", 10},
      {"-3", -3000},     {"abc", 0},        {"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseTypedStep(c.text), c.step_um);
  }
  EXPECT_EQ(ParseTypedStep(std::string(60, '1')), ParseTypedStep(std::string(51, '1')));
}

TEST(VirtualKeyTest, QtKeysGiveTheirWindowsCodes) {
  const struct {
    int key;
    Qt::KeyboardModifiers modifiers;
    bool numLock;
    int32_t code;
  } cases[] = {
      {Qt::Key_7, Qt::KeypadModifier, false, vk::Numpad0 + 7}, {Qt::Key_Home, Qt::KeypadModifier, true, vk::Numpad0 + 7},
      {Qt::Key_Home, Qt::KeypadModifier, false, vk::Home},    {Qt::Key_Delete, Qt::KeypadModifier, true, vk::Decimal},
      {Qt::Key_Plus, Qt::KeypadModifier, false, vk::Add},     {Qt::Key_7, Qt::NoModifier, false, '7'},
      {Qt::Key_X, Qt::ShiftModifier, false, 'X'},              {Qt::Key_F9, Qt::NoModifier, false, vk::F1 + 8},
      {Qt::Key_Space, Qt::NoModifier, false, vk::Space},     {Qt::Key_Control, Qt::ControlModifier, false, vk::Control},
      {Qt::Key_Egrave, Qt::NoModifier, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(WindowsKeyCode(c.key, c.modifiers, c.numLock), c.code);
  }
}

}  // namespace
