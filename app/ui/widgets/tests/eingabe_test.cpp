// The on-screen keypad, keyboard and date dialogs as Qt windows: where their
// controls sit on a given screen, and how Enter, Abort, Return, Escape, Caps
// and "<-" act.
#include <QDateEdit>
#include <QToolButton>

#include "platform/clock.h"
#include "ui/widgets/date_eingabe.h"
#include "ui/widgets/num_eingabe.h"
#include "ui/widgets/screen.h"
#include "ui/widgets/string_eingabe.h"
#include "ui/widgets/var_edit.h"
#include "widgets_fixture.h"

namespace {

// Builds each entry dialog on a configured calling field and works it without running it modally.
// Press clicks a key by its object name, while PressKey and TypeText send real keyboard input to
// the inner field or the picker. A test then reads the inner field's text or, once the dialog has
// ended, Result. The calling field is declared before its dialog and so outlives it.
class EingabeTest : public WidgetsTest {
 protected:
  // Sets up the caller's field and returns it. vor and nach count the digits before and after the
  // point; nach above 0 brings the "." key and sign the "+/-" key.
  static TVarEdit& NumberField(TVarEdit& field, TEditTyp typ, uint16_t vor, uint16_t nach, bool sign) {
    field.SetTyp(typ);
    field.SetVorKommaStellen(vor);
    field.SetNachKommaStellen(nach);
    field.SetVorzeichen(sign);
    return field;
  }
  // A missing child gives an empty rectangle, so the comparison fails without a null access.
  static QRect Place(QWidget& dialog, const char* name) {
    auto* child = dialog.findChild<QWidget*>(name);
    return child != nullptr ? child->geometry() : QRect();
  }
  // The ASSERT leaves only this helper; the calling test goes on after a missing key.
  static void Press(QWidget& dialog, const char* name) {
    auto* button = dialog.findChild<QToolButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    button->click();
  }
};

TEST_F(EingabeTest, KeypadPlacesOfTheDefaultGeometry) {
  TVarEdit field;
  NumberField(field, typReal, 4, 2, true);
  TNumEingabe pad(field, 0.0);
  EXPECT_EQ(pad.windowTitle(), "Eingabe");
  EXPECT_EQ(pad.size(), QSize(250, 300));
  // On a screen of 1024 x 768 this is (387, 234).
  EXPECT_EQ(pad.pos(), QPoint((1024 - 250) / 2, (768 - 300) / 2));
  EXPECT_EQ(Place(pad, "B7"), QRect(3, 59, 59, 52));
  EXPECT_EQ(Place(pad, "B1"), QRect(3, 167, 59, 52));
  EXPECT_EQ(Place(pad, "B0"), QRect(63, 221, 59, 52));
  EXPECT_EQ(Place(pad, "BExit"), QRect(183, 221, 59, 52));
  EXPECT_EQ(Place(pad, "BAbort"), QRect(183, 167, 59, 52));
  EXPECT_EQ(pad.findChild<QToolButton*>("B7")->font().pointSize(), 10);
  // Without focus of their own, clicked keys leave it with the inner field, so the real keyboard
  // keeps working there.
  EXPECT_EQ(pad.findChild<QToolButton*>("B7")->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(pad.VarEdit->pos(), QPoint(3, 5));
  // The sign, four places before the point with unused ones as underscores, then two fraction
  // digits.
  EXPECT_EQ(pad.VarEdit->text(), "+___0.00");
}

TEST_F(EingabeTest, KeypadWithoutPointAndSign) {
  TVarEdit field;
  NumberField(field, typInteger, 4, 0, false);
  TNumEingabe pad(field, 7);
  EXPECT_EQ(pad.findChild<QToolButton*>("BPkt"), nullptr);
  EXPECT_EQ(pad.findChild<QToolButton*>("BVz"), nullptr);
  EXPECT_EQ(pad.VarEdit->Typ(), typInteger);
}

TEST_F(EingabeTest, DialogAtMostTheScreen) {
  // The calling field is given no password or length here; only its requested dialog size matters,
  // and the width of 2000 must shrink to the screen's.
  TVarEdit field;
  field.SetTyp(typString);
  field.SetEingabe({100, 200, 2000, 400});
  TStringEingabe keys(field, std::string());
  EXPECT_EQ(keys.size(), QSize(1024, 400));
  EXPECT_EQ(keys.pos(), QPoint(0, 184));
  EXPECT_EQ(Place(keys, "BChar0").width(), 76);  // 60 units of 1024/800
}

TEST_F(EingabeTest, KeypadEntries) {
  TVarEdit field;
  NumberField(field, typReal, 4, 2, true);
  {
    // "." first starts a new entry and goes to the fraction.
    TNumEingabe pad(field, 12.5);
    Press(pad, "BPkt");
    Press(pad, "B5");
    Press(pad, "BExit");
    // The old 12.5 is gone: "." leaves 0 before the point and 5 becomes the first fraction digit.
    EXPECT_EQ(pad.Result(), TVariant{0.5});
  }
  {
    TNumEingabe pad(field, 12.5);
    Press(pad, "BVz");
    Press(pad, "B4");
    // The 4 replaces the digits of 12.5 but keeps the minus set just before it.
    EXPECT_EQ(pad.VarEdit->text(), "-___4.00");
    Press(pad, "BExit");
    EXPECT_EQ(pad.Result(), TVariant{-4.0});
  }
  {
    TNumEingabe pad(field, 12.5);
    Press(pad, "B4");
    Press(pad, "BAbort");
    // Abort returns the opening value although a 4 was already typed.
    EXPECT_EQ(pad.Result(), TVariant{12.5});
  }
}

TEST_F(EingabeTest, ReturnEntersAndEscapeAborts) {
  TVarEdit field;
  NumberField(field, typInteger, 4, 0, false);
  {
    TNumEingabe pad(field, 5);
    Press(pad, "B3");
    PressKey(*pad.VarEdit, Qt::Key_Return, "\r");
    // Two different things: result() is Qt's code for how the dialog ended, Result() the value it
    // yields.
    EXPECT_EQ(pad.result(), QDialog::Accepted);
    EXPECT_EQ(pad.Result(), TVariant{3});
  }
  {
    TNumEingabe pad(field, 5);
    TypeText(*pad.VarEdit, "8");  // the real keyboard types into the inner field
    PressKey(*pad.VarEdit, Qt::Key_Escape, "\x1b");
    EXPECT_EQ(pad.result(), QDialog::Rejected);
    // Escape drops the typed 8 and yields the opening 5.
    EXPECT_EQ(pad.Result(), TVariant{5});
  }
}

TEST_F(EingabeTest, KeyboardPlacesOfTheTextGeometry) {
  TVarEdit field;
  field.SetTyp(typString);
  field.SetVorKommaStellen(20);
  TStringEingabe keys(field, std::string("abc"));
  EXPECT_EQ(keys.size(), QSize(750, 400));
  EXPECT_EQ(Place(keys, "BChar0"), QRect(62, 62, 56, 53));
  EXPECT_EQ(Place(keys, "BChar10"), QRect(76, 118, 56, 53));
  EXPECT_EQ(Place(keys, "BSpace"), QRect(236, 286, 280, 53));
  EXPECT_EQ(Place(keys, "BExit"), QRect(656, 118, 70, 53));
  EXPECT_EQ(keys.findChild<QToolButton*>("BChar10")->text(), "Q");
  EXPECT_EQ(keys.findChild<QToolButton*>("BSpace")->font().pointSize(), 13);
  // The inner field's corner matches the layout's field rectangle for 750 x 400.
  EXPECT_EQ(keys.VarEdit->pos(), QPoint(178, 6));
  EXPECT_EQ(keys.VarEdit->text(), "abc");
}

TEST_F(EingabeTest, KeyboardCapsSpaceAndBackspace) {
  TVarEdit field;
  field.SetTyp(typString);
  field.SetVorKommaStellen(20);
  TStringEingabe keys(field, std::string("alt"));
  ASSERT_NE(keys.BCaps, nullptr);
  EXPECT_TRUE(keys.BCaps->isChecked());
  // The first key replaces the opening text "alt" rather than adding to it.
  Press(keys, "BChar10");  // Q
  Press(keys, "BSpace");
  EXPECT_EQ(keys.VarEdit->Text(), "Q ");
  // Caps is a toggle that starts pressed, so one click switches to small letters until it is
  // clicked again.
  Press(keys, "BCaps");
  EXPECT_FALSE(keys.BCaps->isChecked());
  Press(keys, "BChar10");  // q
  Press(keys, "BChar0");   // 1
  Press(keys, "BChar29");  // #
  // Only the letter changed case; the digit and "#" are the same with Caps up.
  EXPECT_EQ(keys.VarEdit->Text(), "Q q1#");
  Press(keys, "BBS");  // "<-" clears the whole entry
  EXPECT_EQ(keys.VarEdit->Text(), "");
  Press(keys, "BChar37");  // ,
  Press(keys, "BExit");
  // The cleared field accepts new keys, and the result holds only what came after clearing.
  EXPECT_EQ(keys.Result(), TVariant{std::string(",")});
}

TEST_F(EingabeTest, KeyboardKeepsAPasswordHidden) {
  TVarEdit field;
  field.SetTyp(typString);
  field.SetVorKommaStellen(20);
  field.SetPasswordChar('*');
  TStringEingabe keys(field, std::string("abc"));
  // text() is what the field displays, here stars; the value behind it stays "abc", as the result
  // after Escape shows.
  EXPECT_EQ(keys.VarEdit->text(), "***");
  PressKey(*keys.VarEdit, Qt::Key_Escape, "\x1b");
  EXPECT_EQ(keys.Result(), TVariant{std::string("abc")});
}

TEST_F(EingabeTest, DatePickerAndItsButtons) {
  platform::ManualClock clock;
  // With the clock set by hand, the picker's opening date can be compared with a fixed day.
  clock.SetLocalNow({2024, 3, 5, 12, 0, 0});
  platform::SetClock(&clock);
  TVarEdit field;
  field.SetTyp(typDate);
  field.SetEingabe({0, 0, 700, 560});
  {
    TDateEingabe dates(field, TDate{45000});
    EXPECT_EQ(Place(dates, "DateTimePicker"), QRect(250, 20, 300, 80));
    EXPECT_EQ(Place(dates, "BAbort"), QRect(550, 360, 95, 80));
    EXPECT_EQ(Place(dates, "BExit"), QRect(550, 445, 95, 80));
    // The picker opens on the clock's day, not on the value 45000 passed in.
    EXPECT_EQ(dates.DateTimePicker->date(), QDate(2024, 3, 5));
    // The picker takes Return and Escape: they do not end the dialog.
    PressKey(*dates.DateTimePicker, Qt::Key_Return, "\r");
    PressKey(*dates.DateTimePicker, Qt::Key_Escape, "\x1b");
    EXPECT_EQ(dates.result(), 0);
    dates.DateTimePicker->setDate(QDate(2024, 12, 24));
    Press(dates, "BExit");
    EXPECT_EQ(dates.Result(), TVariant{DateOf(2024, 12, 24)});
  }
  {
    TDateEingabe dates(field, TDate{45000});
    Press(dates, "BAbort");
    // Abort yields the passed value, though the picker showed the clock's day all along.
    EXPECT_EQ(dates.Result(), TVariant{TDate{45000}});
  }
  // The clock is a local object, so the service must drop its pointer before the test returns. The
  // dialogs have already gone at the end of their blocks.
  platform::SetClock(nullptr);
}

}  // namespace
