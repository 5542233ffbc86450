// The typed edit field as a Qt widget: real key events, what it shows, the
// focus entering and leaving, and the click that opens its on-screen dialog.
#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "ui/widgets/num_eingabe.h"
#include "ui/widgets/var_edit.h"
#include "widgets_fixture.h"

namespace {

// Drives TVarEdit with synthetic keys, focus changes and direct calls of its click handler, then
// compares what the widget shows with what its logic holds. text() is the line edit's displayed
// string and Text() the logic's Windows-1252 string; they differ for passwords and flags. Dialogs
// run against the fixture's dialogs_, so whileOpen has to be set before the click that blocks on
// them.
class VarEditTest : public WidgetsTest {};

TEST_F(VarEditTest, KeyEventsGoThroughKeyDownAndKeyPress) {
  TVarEdit field;
  field.SetTyp(typReal);
  field.SetVorKommaStellen(4);
  field.SetNachKommaStellen(2);
  field.SetVorzeichen(true);
  int32_t keyDowns = 0;
  // Counts the key-downs the field left over: the handler runs after the logic, which sets a code
  // it used up to 0. The minus adds nothing, while 1, the point and 5 make the 3 expected below.
  field.OnKeyDown = [&](TVarEdit&, int32_t& key, const TKeyStroke&) { keyDowns += key == 0 ? 0 : 1; };
  PressKey(field, Qt::Key_Minus, "-");
  TypeText(field, "1.5");
  EXPECT_EQ(field.text(), "-___1.50");
  EXPECT_EQ(field.GetErgebnis(), TVariant{-1.5});
  EXPECT_EQ(keyDowns, 3);  // the minus was consumed by the field
  // Backspace clears the whole entry instead of removing one digit, and the sign falls back to
  // plus.
  PressKey(field, Qt::Key_Backspace, "\b");
  EXPECT_EQ(field.text(), "+____.00");
  PressKey(field, Qt::Key_7, "7", Qt::KeypadModifier);
  PressKey(field, Qt::Key_Minus, "-", Qt::KeypadModifier);
  EXPECT_EQ(field.text(), "-___7.00");
}

TEST_F(VarEditTest, ShowsPasswordsHiddenAndFlagsAsCheckMarks) {
  TVarEdit password;
  password.SetTyp(typString);
  password.SetVorKommaStellen(20);
  password.SetPasswordChar('*');
  TypeText(password, "geheim");
  EXPECT_EQ(password.text(), "******");
  EXPECT_EQ(password.Text(), "geheim");
  // An owner that sets the text sets the field's.
  password.setText("");
  EXPECT_EQ(password.Text(), "");

  TVarEdit flag;
  flag.SetTyp(typBoolean);
  flag.SetInitialWert(true);
  // The logic keeps the character 0xFC; only DisplayText swaps it for the check mark U+2714.
  EXPECT_EQ(flag.Text(), "\xFC");
  EXPECT_EQ(flag.text(), QString(QChar(0x2714)));
}

TEST_F(VarEditTest, ReadOnlyFieldPassesCharactersAndKeepsItsValue) {
  TVarEdit field;
  field.SetInitialWert(3.25);
  field.setReadOnly(true);
  std::string seen;
  field.OnKeyPress = [&](TVarEdit&, char& key) { seen += key; };
  TypeText(field, "12");
  // Delete carries no character, so OnKeyPress does not see it, and a read-only field withholds
  // the key-down from the logic, which would otherwise clear the value.
  PressKey(field, Qt::Key_Delete);
  PressKey(field, Qt::Key_Minus, "-");
  EXPECT_EQ(seen, "12-");
  EXPECT_EQ(field.text(), "_____3.25");
  EXPECT_EQ(field.GetErgebnis(), TVariant{3.25});
}

TEST_F(VarEditTest, FocusEnterAndExit) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* first = new TVarEdit;
  auto* second = new TVarEdit;
  layout->addWidget(first);
  layout->addWidget(second);
  first->SetSelColor(0xFFFF00);
  first->SetInitialWert(2.5);
  TVariant readOnExit;
  first->OnExit = [&](TVarEdit& field) { readOnExit = field.Logic().Result(); };
  window.show();
  window.activateWindow();
  ASSERT_TRUE(ServeUntil([&] { return window.isActiveWindow(); }));

  first->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(ServeUntil([&] { return first->hasFocus(); }));
  EXPECT_EQ(first->palette().color(QPalette::Base), QColor(0xFFFF00));
  EXPECT_TRUE(first->Logic().Fresh());
  TypeText(*first, "7");  // a fresh field starts a new entry
  EXPECT_EQ(first->text(), "_____7.00");

  // Another window takes the focus and gives it back: the field neither left nor entered again.
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(ServeUntil([&] { return other.isActiveWindow(); }));
  window.activateWindow();
  ASSERT_TRUE(ServeUntil([&] { return first->hasFocus(); }));
  // The trip to the other window is a window focus change, so neither DoExit nor DoEnter ran:
  // OnExit has not filled readOnExit, and the 7 still counts as a begun entry.
  EXPECT_EQ(readOnExit, TVariant{});
  EXPECT_FALSE(first->Logic().Fresh());

  second->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(ServeUntil([&] { return second->hasFocus(); }));
  EXPECT_EQ(readOnExit, TVariant{7.0});  // the exit handler reads the new result
  EXPECT_EQ(first->palette().color(QPalette::Base), QColor(0xFFFFFF));
}

TEST_F(VarEditTest, ClickOpensTheKeypadAndTakesItsValue) {
  TVarEdit field(nullptr, TVariant{12.5});
  field.SetTyp(typReal);
  field.SetVorKommaStellen(4);
  field.SetNachKommaStellen(2);
  // Setting the digit counts resets the shown value, so 12.5 is given again after them.
  field.SetInitialWert(12.5);
  field.show();
  dialogs_.whileOpen = [](QDialog& window) {
    Click(window, "B4");
    Click(window, "BPkt");
    Click(window, "B2");
    Click(window, "BExit");
  };
  ASSERT_TRUE(field.OnClick);
  field.OnClick(field);
  EXPECT_EQ(dialogs_.ShownNames(), std::vector<std::string>{"TNumEingabe"});
  EXPECT_EQ(field.text(), "___4.20");
  // FormClick makes the field fresh after taking the value, so the next key would replace 4.20
  // instead of extending it.
  EXPECT_TRUE(field.Logic().Fresh());

  // Abort: the field shows the value it had before.
  dialogs_.whileOpen = [](QDialog& window) {
    Click(window, "B9");
    Click(window, "BAbort");
  };
  // FormClick takes the dialog's result after an abort too, so that result has to be the 4.2 it
  // was opened with, not the 9.
  field.OnClick(field);
  EXPECT_EQ(field.text(), "___4.20");
}

TEST_F(VarEditTest, ClickTogglesAFlagAndIgnoresReadOnlyFields) {
  TVarEdit flag(nullptr, TVariant{false});
  flag.SetTyp(typBoolean);
  // FormClick returns early on a hidden field, and a widget without a parent is hidden until
  // shown.
  flag.show();
  flag.FormClick();
  EXPECT_EQ(flag.Text(), "\xFC");
  flag.FormClick();
  EXPECT_EQ(flag.Text(), " ");

  TVarEdit readOnly(nullptr, TVariant{1.0});
  readOnly.setReadOnly(true);
  readOnly.show();
  readOnly.FormClick();
  EXPECT_TRUE(dialogs_.Shown().empty());
}

TEST_F(VarEditTest, FieldsOfFormsOpenNoDialog) {
  TVarEdit field;
  EXPECT_FALSE(field.OnClick);
  EXPECT_EQ(field.font().family(), "MS Sans Serif");
  TVarEdit clickable(nullptr, TVariant{1.0});
  EXPECT_EQ(clickable.font().family(), "Courier New");
}

TEST_F(VarEditTest, WidthFollowsTheText) {
  TVarEdit field;
  field.SetFontSize(10);
  field.SetTyp(typInteger);
  field.SetVorKommaStellen(3);
  field.SetNachKommaStellen(0);
  // The setters resize the field through Show, even before it is visible. Three characters at 10
  // points give the same 32 as AutoWidth in var_edit_logic_test.cpp.
  EXPECT_EQ(field.width(), 32);
}

}  // namespace
