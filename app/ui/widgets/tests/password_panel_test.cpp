// CheckPassword with its window worked like an operator would, on a clock
// set by hand, and the parameter commands of the main window behind it.
#include <QLabel>
#include <QPushButton>

#include <string>

#include "core/base/ms_clock.h"
#include "core/base/param_table.h"
#include "core/seams/windows.h"
#include "ui/commands/main_commands.h"
#include "ui/dialogs/qt_windows.h"
#include "ui/widgets/password_lock.h"
#include "ui/widgets/password_panel.h"
#include "ui/widgets/var_edit.h"
#include "widgets_fixture.h"

namespace {

class PasswordPanelTest : public WidgetsTest {
 protected:
  void SetUp() override {
    WidgetsTest::SetUp();
    ResetParamTable();
    ResetMsClock();
    ResetPasswordLock();
  }
  void TearDown() override {
    ResetParamTable();
    ResetPasswordLock();
    WidgetsTest::TearDown();
  }
  static void SetLock(int32_t on, int32_t minutes, int32_t operatorEntry) {
    gParamTable[param::PWAK].value = on;
    gParamTable[param::PWDA].value = minutes;
    gParamTable[param::PWNO].value = operatorEntry;
  }
  // The operator types the text into the window and closes it with the button.
  void Answer(const std::string& typed, const char* button = "BitBtn2") {
    dialogs_.whileOpen = [typed, button](QDialog& window) {
      auto* field = window.findChild<TVarEdit*>("VarEdit1");
      ASSERT_NE(field, nullptr);
      TypeText(*field, typed);
      Click(window, button);
    };
  }
  size_t Asked() const { return dialogs_.Shown().size(); }
};

TEST_F(PasswordPanelTest, TheWindow) {
  TPasswortpanel panel;
  EXPECT_EQ(panel.windowTitle(), "Passwort");
  EXPECT_EQ(panel.size(), QSize(340, 166));
  EXPECT_EQ(panel.pos(), QPoint((1024 - 340) / 2, (768 - 166) / 2));
  EXPECT_EQ(panel.Label1->text(), "Passwort eingeben...");
  EXPECT_EQ(panel.BitBtn2->text(), "Ok");
  EXPECT_EQ(panel.BitBtn3->text(), "Abbruch");
  EXPECT_EQ(panel.VarEdit1->Typ(), typString);
  EXPECT_EQ(panel.VarEdit1->VorKommaStellen(), 20);
  TypeText(*panel.VarEdit1, "pendul");
  EXPECT_EQ(panel.VarEdit1->text(), "******");
}

TEST_F(PasswordPanelTest, LockOffNeverAsks) {
  SetLock(0, 0, 0);
  EXPECT_EQ(CheckPassword(), 1);
  EXPECT_EQ(Asked(), 0u);
}

// The lock with PWNO 3 and 5 minutes: each step the clock, what is typed
// (nullptr: no window may open), the button, and CheckPassword's answer.
TEST_F(PasswordPanelTest, AsksWhileClosedAndPassesWhileValid) {
  struct TStep {
    int32_t clock;
    const char* typed;
    const char* button;
    int32_t answer;
  };
  const TStep steps[] = {
      {1000, "quantebo", "BitBtn2", 0},     // another operator's password
      {2000, "Pendul", "BitBtn2", 0},       // case counts
      {3000, "pendul", "BitBtn3", 1},       // Abbruch after the right text accepts it
      {302999, nullptr, nullptr, 1},        // still valid
      {303000, "morvashet", "BitBtn2", 1},  // run out; the master password
      {400000, nullptr, nullptr, 1},
      {603000, "falsch", "BitBtn2", 0},  // run out, wrong: locked again
      {603001, "", "BitBtn2", 0},        // empty is refused
  };
  SetLock(1, 5, 3);
  for (const TStep& step : steps) {
    gMsClock = step.clock;
    const size_t asked = Asked();
    if (step.typed != nullptr) Answer(step.typed, step.button);
    EXPECT_EQ(CheckPassword(), step.answer) << step.clock;
    EXPECT_EQ(Asked() - asked, step.typed != nullptr ? 1u : 0u) << step.clock;
  }
  EXPECT_EQ(gPasswordAcceptedAt, 0);
  EXPECT_EQ(dialogs_.Shown().front().name, "Passwortpanel");
}

TEST_F(PasswordPanelTest, ValidAcrossTheClockWrap) {
  SetLock(1, 5, 3);
  gMsClock = 0x7FFFFFFF - 1000;
  Answer("pendul");
  ASSERT_EQ(CheckPassword(), 1);
  AdvanceMsClock(100000);  // past the 32-bit limit
  EXPECT_EQ(CheckPassword(), 1);
  EXPECT_EQ(Asked(), 1u);
}

TEST_F(PasswordPanelTest, NoValidityAsksEveryTime) {
  SetLock(1, 0, 3);
  gMsClock = 1000;
  Answer("pendul");
  EXPECT_EQ(CheckPassword(), 1);
  EXPECT_EQ(CheckPassword(), 1);
  EXPECT_EQ(Asked(), 2u);
}

// The menu's "Signale" entry asks like every other parameter command.
TEST_F(PasswordPanelTest, ParameterCommandsOfTheMainWindowAsk) {
  TQtWindows windows;
  SetWindows(&windows);
  SetLock(1, 0, 3);
  Answer("falsch");
  ParamPageClick("Signale1");
  ParamPageClick("Koordinaten1");
  ParameterBtnClick();
  EXPECT_EQ(dialogs_.ShownNames(), (std::vector<std::string>{"Passwortpanel", "Passwortpanel", "Passwortpanel"}));
  SetWindows(nullptr);
}

}  // namespace
